// A button class whose construction throws something that is not an
// Exception, for the start-up failure tests.
#include "classes/Button.h"

namespace {
class TThrowingButton : public TButton {
public:
    explicit TThrowingButton(TComponent* owner) : TButton(owner) { throw 42; }
};

const ComponentClass kThrowingButtonClass("TThrowingButton", &TButton::ClassInfo,
                                          &ConstructComponent<TThrowingButton>, {});
} // namespace
