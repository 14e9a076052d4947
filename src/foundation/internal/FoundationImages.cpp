#include "foundation/internal/FoundationImages.h"

// The foundation's artwork lives in a resource of this static library; it is
// registered on first use, since nothing else refers to it.
static void initFoundationResources() { Q_INIT_RESOURCE(foundation); }

namespace foundation {

ui::Image imageNamed(const QString& name)
{
    static const bool registered = [] {
        initFoundationResources();
        return true;
    }();
    (void)registered;
    return ui::Image::named(name);
}

} // namespace foundation
