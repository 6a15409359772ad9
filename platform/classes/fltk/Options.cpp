// The toolkit reads its options from settings files the first time any of
// them is asked for (every focus change does), and writes those files back,
// creating them and their folders, when they lack the options. The program
// reads no setting and writes no file, so the options are the toolkit's
// built-in defaults, given before anything asks for them.
#include <FL/Fl.H>

namespace {

unsigned char* OptionsReadFlag();
unsigned char (*OptionValues())[Fl::OPTION_LAST];

// The options and the flag that says they have been read are private to the
// toolkit's class; naming them in an explicit instantiation is the one
// standard way to reach them.
template <unsigned char* Flag, unsigned char (*Values)[Fl::OPTION_LAST]>
struct ToolkitOptions {
    friend unsigned char* OptionsReadFlag() { return Flag; }
    friend unsigned char (*OptionValues())[Fl::OPTION_LAST] { return Values; }
};
template struct ToolkitOptions<&Fl::options_read_, &Fl::options_>;

struct BuiltInOptions {
    BuiltInOptions()
    {
        unsigned char (&values)[Fl::OPTION_LAST] = *OptionValues();
        values[Fl::OPTION_ARROW_FOCUS] = 0;
        values[Fl::OPTION_VISIBLE_FOCUS] = 1;
        values[Fl::OPTION_DND_TEXT] = 1;
        values[Fl::OPTION_SHOW_TOOLTIPS] = 1;
        values[Fl::OPTION_FNFC_USES_GTK] = 1;
        *OptionsReadFlag() = 1;
    }
};

// Set when the library is loaded: before the first window, message box or
// focus change can ask for an option.
const BuiltInOptions builtInOptions;

} // namespace
