// A button class whose construction throws something that is not an
// Exception, with a text of its own that the user must not be shown, for
// the start-up failure tests.
#include "classes/Button.h"

#include <stdexcept>

namespace {
class TThrowingButton : public TButton {
public:
    explicit TThrowingButton(TComponent* owner) : TButton(owner) {
        throw std::runtime_error("a foreign exception's own text");
    }
};

const ComponentClass kThrowingButtonClass("TThrowingButton", &TButton::ClassInfo,
                                          &ConstructComponent<TThrowingButton>, {});
} // namespace
