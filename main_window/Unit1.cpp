/*
 * Publishes the form's fields and click handler by name, and on a click adds one line to the memo
 * for each CPUID leaf from 1 to 8.
 */
#include "Unit1.h"

#include "CpuidLine.h"

TForm1* Form1 = nullptr;

const FormClass TForm1::ClassInfo("TForm1",
                                  {
                                      Publish("Button1", &TForm1::Button1),
                                      Publish("Memo1", &TForm1::Memo1),
                                  },
                                  {
                                      Publish("Button1Click", &TForm1::Button1Click),
                                  });

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

AnsiString TForm1::CpuidHex(int leaf)
{
    return CpuidLeafLine(leaf);
}

void TForm1::Button1Click(TObject* /*Sender*/)
{
    // Nothing is cleared first, so a second click adds eight more lines.
    for (int leaf = 1; leaf <= 8; ++leaf)
        Memo1->Lines->Add(CpuidHex(leaf));
}
