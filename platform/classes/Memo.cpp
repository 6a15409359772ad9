#include "classes/Memo.h"

#include "backend/Backend.h"
#include "classes/Form.h"

#include <string>

// The memo's lines, kept in the native control itself. Memory that runs out
// in any of them is raised as EOutOfMemory.
class TMemoLines final : public TStrings {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}

    int Add(const AnsiString& line) override
    {
        return RaisingOutOfMemory([&] { return memo_.MemoPeer().AppendLine(line.view()); });
    }

    int Count() const override { return memo_.MemoPeer().LineCount(); }

    AnsiString Strings(int index) const override
    {
        return RaisingOutOfMemory([&] {
            auto& peer = memo_.MemoPeer();
            if (index < 0 || index >= peer.LineCount())
                throw Exception(AnsiString("List index out of bounds (" + std::to_string(index) + ")"));
            return AnsiString(peer.Line(index));
        });
    }

    AnsiString Text() const override
    {
        return RaisingOutOfMemory([&] {
            std::string text = memo_.MemoPeer().Text();
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            return AnsiString(std::move(text));
        });
    }

    // The break that ends the last line is not put into the control, which
    // would show an empty line after it.
    void SetText(const AnsiString& text) override
    {
        std::string_view view = text.view();
        if (!view.empty() && view.back() == '\n')
            view.remove_suffix(1);
        RaisingOutOfMemory([&] { memo_.MemoPeer().SetText(view); });
    }

    void Clear() override
    {
        RaisingOutOfMemory([&] { memo_.MemoPeer().SetText({}); });
    }

private:
    TMemo& memo_;
};

const ComponentClass TMemo::ClassInfo("TMemo", &TControl::ClassInfo, &ConstructComponent<TMemo>,
                                      {
                                          StringListProperty("Lines.Strings", &TMemo::SetLinesStrings),
                                      });

TMemo::TMemo(TComponent* owner) : TControl(owner), Lines(new TMemoLines(*this)), lines_(Lines) {}

TMemo::~TMemo() = default;

void TMemo::SetLinesStrings(const std::vector<std::string>& lines)
{
    RaisingOutOfMemory([&] {
        std::string text;
        for (const auto& line : lines) {
            if (&line != &lines.front())
                text += '\n';
            text += line;
        }
        MemoPeer().SetText(text);
    });
}

std::unique_ptr<backend::ControlPeer> TMemo::CreatePeer(backend::FormPeer& parent)
{
    return backend::CreateMemoPeer(parent);
}

backend::MemoPeer& TMemo::MemoPeer() const
{
    auto* peer = static_cast<backend::MemoPeer*>(Peer());
    if (!peer)
        throw Exception(AnsiString("Control '" + Name().str() + "' has no parent window"));
    return *peer;
}
