/*
 * Checks that a textual form description becomes a form with its controls, and that a faulty one
 * is refused with a message giving the line and the reason. TTestForm offers fields and a handler
 * that the reader finds by name through ClassInfo. The good description is first read into the
 * form objects alone, then carried to a headless window by CreateNativeWindow, and both sides are
 * compared. The broken ones mostly come from Form(), whose fixed line layout the expected line
 * numbers rest on.
 */
#include "classes/Button.h"
#include "classes/Form.h"
#include "classes/FormReader.h"
#include "classes/Memo.h"
#include "headless/Headless.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TTestForm : public TForm {
public:
    // Both pointers start null and are set by the read, so a non-null value afterwards shows that
    // the object of that name was placed here.
    TButton* Button1 = nullptr;
    TMemo* Memo1 = nullptr;
    int clicks = 0;
    // Reached through OnClick = Button1Click in the description, so the count shows that the name
    // was bound to this form's own method.
    void Button1Click(TObject*) { ++clicks; }
    using TForm::TForm;
    static const FormClass ClassInfo;
};

// The strings are what descriptions are matched against; renaming a C++ member does not change
// them. A published field that gets no object is an error, so a field added here also needs an
// object in kGoodForm and in the text Form() builds.
const FormClass TTestForm::ClassInfo("TTestForm",
                                     {Publish("Button1", &TTestForm::Button1), Publish("Memo1", &TTestForm::Memo1)},
                                     {Publish("Button1Click", &TTestForm::Button1Click)});

// The doubled quote in 'It''s' stands for one quote and gives It's. Button1 is written first but
// has TabOrder 1 against Memo1's 0, so the written order and the tab order differ and a mix-up
// shows.
const char* const kGoodForm = R"(object Form1: TTestForm
  Left = -5
  Caption = 'It''s'
  Color = clBtnFace
  Font.Style = [fsBold, fsItalic]
  OldCreateOrder = False
  object Button1: TButton
    Width = 75
    Caption = 'Button1'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Memo1: TMemo
    Lines.Strings = (
      'one'
      'two')
    TabOrder = 0
  end
end
)";

TEST(FormReaderTest, BuildsTheFormItDescribes)
{
    TTestForm form(nullptr);
    ReadFormDescription(form, TTestForm::ClassInfo, kGoodForm, "TTESTFORM");
    // Read into the form and its controls alone: the window is made after.
    EXPECT_TRUE(headless::Forms().empty());
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.ScreenDpi(), 96);
    // Has to come after the read and after the check that no window exists; from here on
    // headless::Forms() holds one.
    form.CreateNativeWindow();
    EXPECT_EQ(form.Name(), AnsiString("Form1"));
    EXPECT_EQ(form.Left(), -5);
    EXPECT_EQ(form.Caption(), AnsiString("It's"));
    EXPECT_TRUE(form.Font().Style.bold && form.Font().Style.italic && !form.Font().Style.underline);
    // Asserted, not merely expected: the lines below dereference both pointers, so the test must
    // stop here if one is null.
    ASSERT_NE(form.Button1, nullptr);
    ASSERT_NE(form.Memo1, nullptr);
    EXPECT_EQ(form.Button1->Caption(), AnsiString("Button1"));
    EXPECT_EQ(form.Button1->Width(), 75);
    EXPECT_EQ(form.Button1->Owner(), &form);
    EXPECT_EQ(form.Memo1->Lines->Count(), 2);
    EXPECT_EQ(form.Memo1->Lines->Strings(1), AnsiString("two"));
    // Add returns the index of the new line: two lines take 0 and 1, so the third gets 2. The
    // window already exists, so the native memo has to show "three" as well.
    EXPECT_EQ(form.Memo1->Lines->Add("three"), 2);
    // Text() ends each line with a newline, the last one included, while the native memo's text
    // further down has none after "three".
    EXPECT_EQ(form.Memo1->Lines->Text(), AnsiString("one\ntwo\nthree\n"));
    ASSERT_EQ(form.TabOrderedControls().size(), 2u);
    EXPECT_EQ(form.TabOrderedControls()[0], form.Memo1); // tab order, not the order written
    form.Button1->Click();
    EXPECT_EQ(form.clicks, 1);

    // What was read has reached the native window and its controls.
    ASSERT_EQ(headless::Forms().size(), 1u);
    // Needs the size check above, since front() of an empty container is undefined.
    const headless::Form& window = *headless::Forms().front();
    EXPECT_EQ(window.Caption(), "It's");
    EXPECT_EQ(window.Bounds().left, -5);
    ASSERT_TRUE(window.Font());
    EXPECT_TRUE(window.Font()->Style.bold && window.Font()->Style.italic);
    const headless::Button* button = window.FindButton();
    const headless::Memo* memo = window.FindMemo();
    ASSERT_TRUE(button && memo);
    EXPECT_EQ(button->Caption(), "Button1");
    EXPECT_EQ(button->Bounds().width, 75);
    EXPECT_EQ(memo->Text(), "one\ntwo\nthree");
    EXPECT_EQ(window.TabOrder(), (std::vector<headless::Control*>{window.FindMemo(), window.FindButton()}));
}

struct BrokenCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* what;
    std::string text;
    const char* message;
};

std::string Form(const std::string& formBody, const std::string& buttonBody = "",
                 const std::string& tail = "  object Memo1: TMemo\n  end\nend\n")
{
    return "object Form1: TTestForm\n" + formBody + "  object Button1: TButton\n" + buttonBody + "  end\n" + tail;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenCase; otherwise a failure prints the raw bytes of the case.
void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.what;
}

class BrokenFormTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFormTest, FailsWithWhereAndWhat)
{
    const auto& c = GetParam();
    TTestForm form(nullptr);
    try {
        ReadFormDescription(form, TTestForm::ClassInfo, c.text, "TTESTFORM");
        FAIL() << "read without an error";
    } catch (const Exception& e) {
        // The whole message is compared, so a change to its wording or line counting has to be
        // made in the table too.
        EXPECT_EQ(e.Message, AnsiString(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFormTest,
    testing::Values(
        BrokenCase{"UnknownClass", Form("", "", "  object Memo1: TMemoo\n  end\nend\n"),
                   "Error reading TTESTFORM, line 4: unknown class 'TMemoo'"},
        BrokenCase{"UnknownProperty", Form("", "    Widht = 75\n"),
                   "Error reading TTESTFORM, line 3: unknown property 'Widht' of TButton"},
        BrokenCase{"FormPropertyOnButton", Form("", "    Font.Height = -11\n"),
                   "Error reading TTESTFORM, line 3: unknown property 'Font.Height' of TButton"},
        BrokenCase{"WrongKind", Form("", "    Caption = 5\n"),
                   "Error reading TTESTFORM, line 3: property 'Caption': expects a string, not an integer"},
        BrokenCase{"WrongKindList", Form("", "", "  object Memo1: TMemo\n    Lines.Strings = 'Memo1'\n  end\nend\n"),
                   "Error reading TTESTFORM, line 5: property 'Lines.Strings': expects a list of strings, not a string"},
        BrokenCase{"UnknownIdentifier", Form("  Color = clPlaid\n"),
                   "Error reading TTESTFORM, line 2: property 'Color': unknown identifier 'clPlaid'"},
        BrokenCase{"UnknownBoolean", Form("  OldCreateOrder = Maybe\n"),
                   "Error reading TTESTFORM, line 2: property 'OldCreateOrder': unknown identifier 'Maybe', "
                   "expects True or False"},
        BrokenCase{"TextHeightNotAnInteger", Form("  TextHeight = '13'\n"),
                   "Error reading TTESTFORM, line 2: property 'TextHeight': expects an integer, not a string"},
        BrokenCase{"UnknownStyle", Form("  Font.Style = [fsBold, fsWobbly]\n"),
                   "Error reading TTESTFORM, line 2: property 'Font.Style': unknown identifier 'fsWobbly' in font style"},
        BrokenCase{"IntegerOutOfRange", Form("  Left = 2147483648\n"),
                   "Error reading TTESTFORM, line 2: property 'Left': integer out of range"},
        BrokenCase{"IntegerFarOutOfRange", Form("  Left = 99999999999999999999999\n"),
                   "Error reading TTESTFORM, line 2: integer out of range"},
        BrokenCase{"UnpublishedField", Form("", "", "  object Memo2: TMemo\n  end\nend\n"),
                   "Error reading TTESTFORM, line 4: field 'Memo2' is not published by TTestForm"},
        BrokenCase{"FieldOfOtherClass", Form("", "", "  object Memo1: TButton\n  end\nend\n"),
                   "Error reading TTESTFORM, line 4: field 'Memo1' of TTestForm cannot hold a TButton"},
        BrokenCase{"FieldLeftEmpty", "object Form1: TTestForm\n  object Button1: TButton\n  end\nend\n",
                   "Error reading TTESTFORM, line 1: field 'Memo1' of TTestForm has no object in the description"},
        BrokenCase{"UnpublishedMethod", Form("", "    OnClick = Button2Click\n"),
                   "Error reading TTESTFORM, line 3: property 'OnClick': method 'Button2Click' is not published by "
                   "TTestForm"},
        BrokenCase{"ObjectLeftOpen", "object Form1: TTestForm\n  object Button1: TButton\n    Caption = 'x'\n",
                   "Error reading TTESTFORM, line 2: object 'Button1' is not closed with 'end'"},
        BrokenCase{"FormLeftOpen", Form("", "", ""),
                   "Error reading TTESTFORM, line 1: object 'Form1' is not closed with 'end'"},
        BrokenCase{"WrongRootClass", "object Form1: TForm2\nend\n",
                   "Error reading TTESTFORM, line 1: the form is of class 'TForm2', expected TTestForm"},
        BrokenCase{"DuplicateName", Form("", "", "  object Button1: TButton\n  end\nend\n"),
                   "Error reading TTESTFORM, line 4: a component named 'Button1' already exists"},
        BrokenCase{"ChildInsideButton", Form("", "    object Memo1: TMemo\n    end\n", "end\n"),
                   "Error reading TTESTFORM, line 3: 'Button1' (TButton) cannot contain other objects"},
        BrokenCase{"StringNotClosed", Form("  Caption = 'Form1\n"),
                   "Error reading TTESTFORM, line 2: string not closed on its line"},
        BrokenCase{"MissingEquals", Form("  Caption 'Form1'\n"),
                   "Error reading TTESTFORM, line 2: expected '=', found '''"},
        BrokenCase{"MissingValue", Form("  Caption =\n"),
                   "Error reading TTESTFORM, line 3: expected a value, found 'object'"},
        BrokenCase{"TextAfterEnd", Form("") + "end\n",
                   "Error reading TTESTFORM, line 7: unexpected text after the end of 'Form1'"},
        BrokenCase{"Empty", "  \n", "Error reading TTESTFORM, line 2: the description is empty"},
        BrokenCase{"NotAnObject", "Caption = 'x'\n", "Error reading TTESTFORM, line 1: expected 'object', found 'C'"},
        BrokenCase{"ControlCharacter", std::string("object Form1: TTestForm\n  \x01 = 1\nend\n"),
                   "Error reading TTESTFORM, line 2: expected a property name, found character code 1"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.what); });

TEST(FormReaderTest, DeepNestingIsRefusedNotRecursedInto)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "object A: TButton\n";
    TTestForm form(nullptr);
    try {
        ReadFormDescription(form, TTestForm::ClassInfo, text, "TTESTFORM");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, AnsiString("Error reading TTESTFORM, line 17: objects nested more than 16 deep"));
    }
}

} // namespace
