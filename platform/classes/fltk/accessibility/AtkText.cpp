// Implements: the memo's text as ATK reads it (its characters, a line, a
// word or a character around an offset, the caret, the selection, where a
// character is drawn) and changes it (typing, deleting, the clipboard), in
// characters, over the node's bytes.
// Does not: announce the text's changes (AtkApplication.cpp does).

#include "AtkText.h"

#include "AtkApplication.h"
#include "AtkObjects.h"
#include "Utf8Offsets.h"

#include <atk/atk.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace fltk_backend::accessibility {
namespace {

Utf8Offsets& Offsets()
{
    return theApplication->Offsets();
}

// The text is read piece by piece as asked for, never copied whole for an
// offset, so that a reader's questions cost the same at the end of 800,000
// lines as at the start (as long as the text is ASCII, as the program's
// lines are).
gchar* Copy(std::string_view text)
{
    return g_strndup(text.data(), text.size());
}

gchar* TextGet(AtkText* object, gint start, gint end)
{
    Node* node = NodeOf(object);
    if (!node)
        return g_strdup("");
    const int from = Offsets().ToByte(*node, start);
    const int to = end < 0 ? node->TextLength() : Offsets().ToByte(*node, end);
    return Copy(to > from ? node->Text(from, to) : std::string());
}

gint TextCount(AtkText* object)
{
    Node* node = NodeOf(object);
    return node ? Offsets().CharactersIn(*node) : 0;
}

// The bytes of the character that starts at `byte` (at most four of UTF-8).
std::string CharacterAt(const Node& node, int byte)
{
    std::string c = node.Text(byte, std::min(byte + 4, node.TextLength()));
    std::size_t length = c.empty() ? 0 : 1;
    while (length < c.size() && ContinuesCharacter(c[length]))
        ++length;
    c.resize(length);
    return c;
}

gunichar TextCharacter(AtkText* object, gint offset)
{
    Node* node = NodeOf(object);
    if (!node || offset < 0 || offset >= Offsets().CharactersIn(*node))
        return 0;
    const std::string c = CharacterAt(*node, Offsets().ToByte(*node, offset));
    if (c.empty())
        return 0;
    const gunichar u = g_utf8_get_char_validated(c.data(), static_cast<gssize>(c.size()));
    return u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)
               ? static_cast<gunichar>(static_cast<unsigned char>(c[0]))
               : u;
}

gint TextCaret(AtkText* object)
{
    Node* node = NodeOf(object);
    return node ? Offsets().ToCharacter(*node, node->Caret()) : 0;
}

gboolean TextSetCaret(AtkText* object, gint offset)
{
    Node* node = NodeOf(object);
    if (!node)
        return FALSE;
    node->SetCaret(Offsets().ToByte(*node, offset));
    return TRUE;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The piece of text of the given granularity around the byte `at`, as
// bytes [start, end).
void Piece(const Node& node, int at, AtkTextGranularity granularity, int& start, int& end)
{
    const int size = node.TextLength();
    at = std::clamp(at, 0, size);
    const int lineStart = node.LineStart(at);
    const int lineEnd = node.LineEnd(at);
    // A line, a sentence or a paragraph: one of the memo's lines, with the
    // break that ends it.
    start = lineStart;
    end = lineEnd < size ? lineEnd + 1 : size;
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        start = at;
        end = at + static_cast<int>(CharacterAt(node, at).size());
    } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
        // A word and the spaces after it, up to the next word; words never
        // cross a line break.
        const std::string line = node.Text(lineStart, lineEnd);
        const auto isSpace = [&](int i) { return IsSpace(line[static_cast<std::size_t>(i)]); };
        const int length = static_cast<int>(line.size());
        int s = at - lineStart;
        if (s < length && isSpace(s))
            while (s > 0 && isSpace(s - 1)) // between words: the word before the spaces
                --s;
        while (s > 0 && !isSpace(s - 1))
            --s;
        int e = s;
        while (e < length && !isSpace(e))
            ++e;
        while (e < length && isSpace(e))
            ++e;
        start = lineStart + s;
        end = e == length && lineEnd < size ? lineEnd + 1 : lineStart + e;
    }
}

gchar* TextString(AtkText* object, gint offset, AtkTextGranularity granularity, gint* startOffset, gint* endOffset)
{
    Node* node = NodeOf(object);
    int start = 0, end = 0;
    if (node)
        Piece(*node, Offsets().ToByte(*node, offset), granularity, start, end);
    if (startOffset)
        *startOffset = node ? Offsets().ToCharacter(*node, start) : 0;
    if (endOffset)
        *endOffset = node ? Offsets().ToCharacter(*node, end) : 0;
    return Copy(node ? node->Text(start, end) : std::string());
}

AtkTextGranularity GranularityOf(AtkTextBoundary boundary)
{
    if (boundary == ATK_TEXT_BOUNDARY_CHAR)
        return ATK_TEXT_GRANULARITY_CHAR;
    if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
        return ATK_TEXT_GRANULARITY_WORD;
    return ATK_TEXT_GRANULARITY_LINE;
}

gchar* TextAt(AtkText* object, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
    return TextString(object, offset, GranularityOf(boundary), startOffset, endOffset);
}

// The piece before or after the one at `offset`: the previous or next line
// as a reader steps through them. Nothing before the first, after the last.
gchar* TextBeside(AtkText* object, gint offset, AtkTextBoundary boundary, bool after, gint* startOffset,
                  gint* endOffset)
{
    Node* node = NodeOf(object);
    int start = 0, end = 0;
    if (node) {
        Piece(*node, Offsets().ToByte(*node, offset), GranularityOf(boundary), start, end);
        const int size = node->TextLength();
        if (after ? end < size : start > 0)
            Piece(*node, after ? end : start - 1, GranularityOf(boundary), start, end);
        else
            start = end = after ? size : 0;
    }
    if (startOffset)
        *startOffset = node ? Offsets().ToCharacter(*node, start) : 0;
    if (endOffset)
        *endOffset = node ? Offsets().ToCharacter(*node, end) : 0;
    return Copy(node ? node->Text(start, end) : std::string());
}

gchar* TextAfter(AtkText* object, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
    return TextBeside(object, offset, boundary, true, startOffset, endOffset);
}

gchar* TextBefore(AtkText* object, gint offset, AtkTextBoundary boundary, gint* startOffset, gint* endOffset)
{
    return TextBeside(object, offset, boundary, false, startOffset, endOffset);
}

void TextCharacterExtents(AtkText* object, gint offset, gint* x, gint* y, gint* width, gint* height,
                          AtkCoordType coords)
{
    Node* node = NodeOf(object);
    Rect r;
    if (!node || offset < 0 || offset >= Offsets().CharactersIn(*node) ||
        !node->CharacterBounds(Offsets().ToByte(*node, offset), r))
        r = {-1, -1, 0, 0}; // not on the screen
    else if (coords != ATK_XY_SCREEN) {
        Node* origin = node->Parent() ? node->Parent() : node;
        if (coords == ATK_XY_WINDOW)
            while (origin->Parent())
                origin = origin->Parent();
        const Rect o = origin->ScreenBounds();
        r.x -= o.x;
        r.y -= o.y;
    }
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

// The character at a point, for a reader that follows the mouse.
gint TextOffsetAtPoint(AtkText* object, gint x, gint y, AtkCoordType coords)
{
    Node* node = NodeOf(object);
    if (!node)
        return -1;
    if (coords != ATK_XY_SCREEN) {
        Node* origin = node->Parent() ? node->Parent() : node;
        if (coords == ATK_XY_WINDOW)
            while (origin->Parent())
                origin = origin->Parent();
        const Rect o = origin->ScreenBounds();
        x += o.x;
        y += o.y;
    }
    const int byte = node->OffsetAt(x, y);
    return byte < 0 ? -1 : Offsets().ToCharacter(*node, byte);
}

// The text has one style throughout: one run, from the first character to
// the last, whose attributes are the text's defaults, as drawn.
AtkAttributeSet* Attribute(AtkAttributeSet* set, AtkTextAttribute which, std::string value)
{
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(atk_text_attribute_get_name(which));
    attribute->value = g_strdup(value.c_str());
    return g_slist_prepend(set, attribute);
}

std::string Colour(const unsigned char (&rgb)[3])
{
    // Sixteen bits a channel, as the bus's readers expect them.
    return std::to_string(rgb[0] * 257) + "," + std::to_string(rgb[1] * 257) + "," + std::to_string(rgb[2] * 257);
}

AtkAttributeSet* DefaultAttributes(const Node& node)
{
    const Node::Style style = node.TextStyle();
    AtkAttributeSet* set = nullptr;
    char points[32];
    g_ascii_formatd(points, sizeof points, "%g", style.points);
    set = Attribute(set, ATK_TEXT_ATTR_FAMILY_NAME, style.fontName);
    set = Attribute(set, ATK_TEXT_ATTR_SIZE, points);
    set = Attribute(set, ATK_TEXT_ATTR_WEIGHT, "400");
    set = Attribute(set, ATK_TEXT_ATTR_STYLE, "normal");
    set = Attribute(set, ATK_TEXT_ATTR_FG_COLOR, Colour(style.foreground));
    set = Attribute(set, ATK_TEXT_ATTR_BG_COLOR, Colour(style.background));
    set = Attribute(set, ATK_TEXT_ATTR_UNDERLINE, "none");
    set = Attribute(set, ATK_TEXT_ATTR_STRIKETHROUGH, "false");
    set = Attribute(set, ATK_TEXT_ATTR_INVISIBLE, "false");
    set = Attribute(set, ATK_TEXT_ATTR_EDITABLE, "true");
    set = Attribute(set, ATK_TEXT_ATTR_JUSTIFICATION, "left");
    set = Attribute(set, ATK_TEXT_ATTR_DIRECTION, "ltr");
    set = Attribute(set, ATK_TEXT_ATTR_WRAP_MODE, "none");
    return g_slist_reverse(set);
}

AtkAttributeSet* TextRunAttributes(AtkText* object, gint offset, gint* startOffset, gint* endOffset)
{
    Node* node = NodeOf(object);
    const int count = node ? Offsets().CharactersIn(*node) : 0;
    *startOffset = 0;
    *endOffset = count;
    if (!node || offset < 0 || offset > count)
        return nullptr;
    return DefaultAttributes(*node);
}

AtkAttributeSet* TextDefaultAttributes(AtkText* object)
{
    Node* node = NodeOf(object);
    return node ? DefaultAttributes(*node) : nullptr;
}

gint TextSelectionCount(AtkText* object)
{
    Node* node = NodeOf(object);
    int start = 0, end = 0;
    return node && node->Selection(start, end) && start != end ? 1 : 0;
}

gchar* TextSelection(AtkText* object, gint index, gint* startOffset, gint* endOffset)
{
    Node* node = NodeOf(object);
    int start = 0, end = 0;
    if (!node || index != 0 || !node->Selection(start, end)) {
        *startOffset = *endOffset = 0;
        return nullptr;
    }
    *startOffset = Offsets().ToCharacter(*node, start);
    *endOffset = Offsets().ToCharacter(*node, end);
    return Copy(node->Text(start, end));
}

gboolean TextSetSelection(AtkText* object, gint index, gint startOffset, gint endOffset)
{
    Node* node = NodeOf(object);
    if (!node || index != 0)
        return FALSE;
    node->Select(Offsets().ToByte(*node, std::min(startOffset, endOffset)),
                 Offsets().ToByte(*node, std::max(startOffset, endOffset)));
    return TRUE;
}

gboolean TextAddSelection(AtkText* object, gint startOffset, gint endOffset)
{
    return TextSelectionCount(object) == 0 && TextSetSelection(object, 0, startOffset, endOffset);
}

gboolean TextRemoveSelection(AtkText* object, gint index)
{
    Node* node = NodeOf(object);
    if (!node || index != 0)
        return FALSE;
    node->Select(0, 0);
    return TRUE;
}


// Editable text: what the user types through the bus goes in as typing.
void EditableSetContents(AtkEditableText* object, const gchar* contents)
{
    Node* node = NodeOf(object);
    if (!node)
        return;
    node->Erase(0, node->TextLength());
    node->Insert(0, contents ? contents : "");
}

void EditableInsert(AtkEditableText* object, const gchar* string, gint length, gint* position)
{
    Node* node = NodeOf(object);
    if (!node || !string || !position)
        return;
    // The bus gives the length in bytes.
    const std::string_view inserted =
        length < 0 ? std::string_view(string) : std::string_view(string, strnlen(string, static_cast<std::size_t>(length)));
    node->Insert(Offsets().ToByte(*node, *position), inserted);
    *position += CharacterCount(inserted);
}

void EditableDelete(AtkEditableText* object, gint start, gint end)
{
    Node* node = NodeOf(object);
    if (!node)
        return;
    const int from = Offsets().ToByte(*node, start);
    const int to = end < 0 ? node->TextLength() : Offsets().ToByte(*node, end);
    if (to > from)
        node->Erase(from, to);
}

void EditableClipboard(AtkEditableText* object, Node::ClipboardUse use, gint start, gint end)
{
    Node* node = NodeOf(object);
    if (!node)
        return;
    const int from = Offsets().ToByte(*node, start);
    const int to = end < 0 ? node->TextLength() : Offsets().ToByte(*node, end);
    if (use == Node::ClipboardUse::Paste || to > from)
        node->UseClipboard(use, from, to);
}

void EditableCopy(AtkEditableText* object, gint start, gint end)
{
    EditableClipboard(object, Node::ClipboardUse::Copy, start, end);
}

void EditableCut(AtkEditableText* object, gint start, gint end)
{
    EditableClipboard(object, Node::ClipboardUse::Cut, start, end);
}

void EditablePaste(AtkEditableText* object, gint position)
{
    EditableClipboard(object, Node::ClipboardUse::Paste, position, position);
}

} // namespace

void InitTextInterface(gpointer iface, gpointer)
{
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = TextGet;
    text->get_character_count = TextCount;
    text->get_character_at_offset = TextCharacter;
    text->get_caret_offset = TextCaret;
    text->set_caret_offset = TextSetCaret;
    text->get_text_at_offset = TextAt;
    text->get_text_after_offset = TextAfter;
    text->get_text_before_offset = TextBefore;
    text->get_string_at_offset = TextString;
    text->get_character_extents = TextCharacterExtents;
    text->get_offset_at_point = TextOffsetAtPoint;
    text->get_run_attributes = TextRunAttributes;
    text->get_default_attributes = TextDefaultAttributes;
    text->get_n_selections = TextSelectionCount;
    text->get_selection = TextSelection;
    text->set_selection = TextSetSelection;
    text->add_selection = TextAddSelection;
    text->remove_selection = TextRemoveSelection;
}

void InitEditableTextInterface(gpointer iface, gpointer)
{
    auto* editable = static_cast<AtkEditableTextIface*>(iface);
    editable->set_text_contents = EditableSetContents;
    editable->insert_text = EditableInsert;
    editable->delete_text = EditableDelete;
    editable->copy_text = EditableCopy;
    editable->cut_text = EditableCut;
    editable->paste_text = EditablePaste;
}

} // namespace fltk_backend::accessibility
