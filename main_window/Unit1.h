#pragma once

#include "classes/Button.h"
#include "classes/Form.h"
#include "classes/Memo.h"
#include "runtime/AnsiString.h"

class TForm1 : public TForm {
public: // published
    TButton* Button1 = nullptr;
    TMemo* Memo1 = nullptr;
    void Button1Click(TObject* Sender);

public:
    explicit TForm1(TComponent* Owner);

    // One CPUID leaf (sub-leaf 0) as its 32-character line. Touches no
    // window state, so it needs neither a window nor a display.
    static AnsiString CpuidHex(int leaf);

    static const FormClass ClassInfo;
};

extern TForm1* Form1;
