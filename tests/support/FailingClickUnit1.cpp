// The main window's unit for a program whose first click fails: it appends
// the lines of leaves 1 to 3 and then fails as the platform does where memory
// runs out. That the platform's operations raise EOutOfMemory then is shown
// on the headless backend; this program shows what the real toolkit makes of
// such a failure, observed from outside. Later clicks are as the real ones.
#include "Unit1.h"

#include "CpuidLine.h"
#include "runtime/Exception.h"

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
    static bool failed = false;
    for (int leaf = 1; leaf <= 8; ++leaf) {
        if (leaf == 4 && !failed) {
            failed = true;
            throw EOutOfMemory();
        }
        Memo1->Lines->Add(CpuidHex(leaf));
    }
}
