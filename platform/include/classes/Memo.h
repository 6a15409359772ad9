#pragma once

#include "classes/ClassRegistry.h"
#include "classes/Control.h"
#include "classes/Strings.h"

#include <string>
#include <vector>

namespace backend {
class MemoPeer;
}

// A multi-line, editable text box. Its text lives in the native control;
// Lines reads and changes it there.
class TMemo : public TControl {
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;

    TStrings* const Lines;

    // As a form description sets it: the whole text, one entry per line.

    void SetLinesStrings(const std::vector<std::string>& lines);

    static const ComponentClass ClassInfo;

protected:
    std::unique_ptr<backend::ControlPeer> CreatePeer(backend::FormPeer& parent,
                                                     const backend::ControlSettings& settings) override;

private:
    friend class TMemoLines;
    backend::MemoPeer& MemoPeer() const;
    std::unique_ptr<TStrings> lines_;
    // The text as the description sets it, until the native control is
    // made with it; from then on the text lives there.
    std::string initialText_;
};
