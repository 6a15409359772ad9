/*
 * Turns the text of a form description into a tree of ParsedObject in one pass from left to right.
 * ParseRoot accepts exactly one object, ParseObject calls itself for nested ones, and ParseValue
 * reads what follows each '='. These share a position and a line number that only move forward.
 * Only syntax is checked; whether classes and properties exist is left to the caller. An error
 * throws EFormSyntax with a line, so the caller gets a whole tree or none.
 */
#include "FormParser.h"

#include <cctype>
#include <limits>

namespace {

bool IsIdentifierStart(char c)
{
    // The cast is needed because isalpha is undefined for a negative char, which bytes above 127
    // can be.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Holds only a view of the text, which must outlive the parser; names and strings are copied into
// the tree.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    ParsedObject ParseRoot()
    {
        SkipSpace();
        if (AtEnd())
            Fail("the description is empty");
        ParsedObject root = ParseObject(1);
        SkipSpace();
        if (!AtEnd())
            Fail("unexpected text after the end of '" + root.name + "'");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw EFormSyntax(line_, AnsiString(what)); }
    [[noreturn]] void FailAt(int line, const std::string& what) const { throw EFormSyntax(line, AnsiString(what)); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no identifier, digit or punctuation test, so loops built on Peek
    // stop there by themselves.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipSpace()
    {
        while (!AtEnd()) {
            const char c = text_[pos_];
            // Lines are counted here and nowhere else, so no other reader may step over a line
            // break.
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos_;
        }
    }

    std::string ReadIdentifier(const char* role)
    {
        SkipSpace();
        if (!IsIdentifierStart(Peek()))
            Fail(std::string("expected ") + role + Found());
        const std::size_t start = pos_;
        while (IsIdentifierChar(Peek()))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    std::string ReadDottedName()
    {
        std::string name = ReadIdentifier("a property name");
        // Space may follow a dot but not precede it: "Font. Name" reads as Font.Name, while "Font
        // .Name" ends the name at Font and then fails for want of '='.
        while (Peek() == '.') {
            ++pos_;
            name += '.';
            name += ReadIdentifier("a property name after '.'");
        }
        return name;
    }

    std::string Found() const
    {
        if (AtEnd())
            return ", found the end of the description";
        const char c = Peek();
        if (std::isprint(static_cast<unsigned char>(c)))
            return std::string(", found '") + c + "'";
        return ", found character code " + std::to_string(static_cast<unsigned char>(c));
    }

    void Expect(char c)
    {
        SkipSpace();
        if (Peek() != c)
            Fail(std::string("expected '") + c + "'" + Found());
        ++pos_;
    }

    // Matches whole words only, so "endpoint" is not taken for "end". Leading space is consumed
    // but the word is not; the caller moves past it.
    bool PeekKeyword(std::string_view word)
    {
        SkipSpace();
        if (text_.substr(pos_, word.size()) != word)
            return false;
        const std::size_t after = pos_ + word.size();
        return after >= text_.size() || !IsIdentifierChar(text_[after]);
    }

    ParsedObject ParseObject(int depth)
    {
        // The root has depth 1, so 16 levels pass and the 17th fails, which bounds the recursion.
        if (depth > kMaxObjectNesting)
            Fail("objects nested more than " + std::to_string(kMaxObjectNesting) + " deep");
        if (!PeekKeyword("object"))
            Fail("expected 'object'" + Found());
        ParsedObject object;
        // PeekKeyword has already skipped the space, so this is the line of the word "object"
        // itself.
        object.line = line_;
        pos_ += 6;
        object.name = ReadIdentifier("an object name");
        Expect(':');
        object.className = ReadIdentifier("a class name");
        for (;;) {
            SkipSpace();
            // Reported at the object's first line, since the end of the text would not show which
            // object was left open.
            if (AtEnd())
                FailAt(object.line, "object '" + object.name + "' is not closed with 'end'");
            // Both keywords are tried before a property name, so no property can be called "end"
            // or "object".
            if (PeekKeyword("end")) {
                pos_ += 3;
                return object;
            }
            if (PeekKeyword("object")) {
                object.children.push_back(std::make_unique<ParsedObject>(ParseObject(depth + 1)));
                continue;
            }
            ParsedProperty property;
            property.line = line_;
            property.name = ReadDottedName();
            Expect('=');
            property.value = ParseValue();
            object.properties.push_back(std::move(property));
        }
    }

    PropertyValue ParseValue()
    {
        SkipSpace();
        PropertyValue value;
        const char c = Peek();
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            value.kind = PropertyValue::Kind::Integer;
            value.integer = ReadInteger();
        } else if (c == '\'') {
            value.kind = PropertyValue::Kind::String;
            value.text = ReadString();
        } else if (PeekKeyword("object") || PeekKeyword("end")) {
            // Without this case a missing value would take the keyword as an identifier: "Left ="
            // followed by "end" would lose the object's end.
            Fail("expected a value, found '" + ReadIdentifier("a value") + "'");
        } else if (IsIdentifierStart(c)) {
            value.kind = PropertyValue::Kind::Identifier;
            value.text = ReadIdentifier("a value");
        } else if (c == '[') {
            ++pos_;
            value.kind = PropertyValue::Kind::Set;
            SkipSpace();
            if (Peek() != ']') {
                value.items.push_back(ReadIdentifier("an identifier in the set"));
                // Each comma must be followed by a name, so "[fsBold,]" fails, while "[]" gives an
                // empty set.
                for (SkipSpace(); Peek() == ','; SkipSpace()) {
                    ++pos_;
                    value.items.push_back(ReadIdentifier("an identifier in the set"));
                }
            }
            Expect(']');
        } else if (c == '(') {
            ++pos_;
            value.kind = PropertyValue::Kind::StringList;
            // Strings are separated by white space alone, and "()" gives an empty list. At the end
            // of the text Peek is not a quote, so an unclosed list fails inside the loop.
            for (SkipSpace(); Peek() != ')'; SkipSpace()) {
                if (Peek() != '\'')
                    Fail("expected a string or ')' in the list" + Found());
                value.items.push_back(ReadString());
            }
            ++pos_;
        } else {
            Fail("expected a value" + Found());
        }
        return value;
    }

    std::int64_t ReadInteger()
    {
        const bool negative = Peek() == '-';
        if (negative)
            ++pos_;
        if (!std::isdigit(static_cast<unsigned char>(Peek())))
            Fail("expected digits" + Found());
        std::int64_t magnitude = 0;
        // This is 2147483648, one above the 32-bit maximum, so that -2147483648 can be read. It is
        // tested after each digit, so magnitude never passes 21474836489 and cannot overflow.
        constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max() + std::int64_t{1};
        while (std::isdigit(static_cast<unsigned char>(Peek()))) {
            magnitude = magnitude * 10 + (text_[pos_++] - '0');
            if (magnitude > kLimit)
                Fail("integer out of range");
        }
        // Refuses "12ab" here instead of reading 12 and leaving "ab" as the next property name.
        if (IsIdentifierChar(Peek()))
            Fail("expected digits" + Found());
        return negative ? -magnitude : magnitude;
    }

    std::string ReadString()
    {
        const int startLine = line_;
        ++pos_; // opening quote
        std::string text;
        for (;;) {
            // A string cannot span lines, so a forgotten quote is caught on its own line rather
            // than swallowing the following text.
            if (AtEnd() || Peek() == '\n')
                FailAt(startLine, "string not closed on its line");
            const char c = text_[pos_++];
            if (c != '\'') {
                text += c;
                continue;
            }
            // Two quotes in a row stand for one in the text: 'it''s' gives it's. A single one ends
            // the string.
            if (Peek() != '\'')
                return text;
            text += '\'';
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace

ParsedObject ParseFormDescription(std::string_view text)
{
    return Parser(text).ParseRoot();
}
