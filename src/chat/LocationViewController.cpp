/*
 * Runs a map screen in one of two modes, chosen by a flag that the constructor leaves set and the
 * factory clears. When the flag is set, each position from the shared location source goes to the
 * reverse geocoder, and the first place it finds supplies the address, the pin and an enabled send
 * button. When it is clear, the given coordinate is pinned at load and later positions move only
 * the user's mark. Both paths meet in removeToLocation(), which keeps current_, the map region and
 * the pin in step.
 */
#include "chat/LocationViewController.h"

#include "chat/ChatResources.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/media/StaticMapView.h"

namespace chat {

using platform::media::Coordinate;

LocationViewController::LocationViewController(QObject* parent) : ui::ViewController(parent) { ensureChatResources(); }

LocationViewController* LocationViewController::initWithLocation(const Coordinate& coordinate)
{
    auto* screen = new LocationViewController();
    // viewDidLoad() picks its branch from this flag and pins current_, so both must be set before
    // the view loads.
    screen->isSendLocation_ = false;
    screen->current_ = coordinate;
    return screen;
}

LocationViewController::~LocationViewController()
{
    if (isSendLocation_)
        platform::media::LocationSource::shared().stop();
}

void LocationViewController::viewDidLoad()
{
    setTitle(QStringLiteral("位置信息"));
    auto* back = new ui::Button(ui::ButtonType::Custom);
    back->setFrame(ui::Rect(0, 0, 26, 26));
    back->setImageNamed(QStringLiteral("back.png"));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] {
        if (auto* nav = navigationController())
            nav->popViewController(true);
    });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
    mapView_ = new ui::StaticMapView(view()->bounds());
    mapView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    view()->addSubview(mapView_);
    if (isSendLocation_) {
        sendButton_ = new ui::Button(ui::ButtonType::Custom);
        sendButton_->setFrame(ui::Rect(0, 0, 60, 44));
        sendButton_->setTitle(QStringLiteral("发送"));
        sendButton_->setTitleColor(QColor(32, 134, 158));
        sendButton_->setTitleColor(Qt::white, ui::StateHighlighted);
        sendButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { sendLocation(); });
        // Stays off until removeToLocation() has a coordinate to send.
        sendButton_->setEnabled(false);
        navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(sendButton_));
        startLocation();
    } else {
        removeToLocation(current_);
    }
    // The location source is shared and its callbacks may come after this screen is gone; the
    // guarded pointer turns them into no-ops then.
    QPointer<LocationViewController> self(this);
    platform::media::LocationSource::shared().start(
        [self](const Coordinate& c) {
            if (self)
                self->didUpdateUserLocation(c);
        },
        [self](const QString& e) {
            if (self)
                self->didFailToLocateUser(e);
        });
}

void LocationViewController::startLocation()
{
    if (!isSendLocation_)
        return;
    if (sendButton_)
        sendButton_->setEnabled(false);
    UIViewControllerHUD::showHudInView(this, view(), QStringLiteral("正在定位..."));
}

void LocationViewController::didUpdateUserLocation(const Coordinate& position)
{
    // Runs in both modes; the return below keeps a shown coordinate from being replaced by the
    // user's own position.
    mapView_->setUserLocation(std::pair{position.latitude, position.longitude});
    if (!isSendLocation_)
        return;
    QPointer<LocationViewController> self(this);
    platform::media::ReverseGeocoder::reverseGeocodeLocation(
        position, [self, position](const QList<platform::media::ReverseGeocoder::Place>& places, const QString& error) {
            if (!self || !error.isEmpty() || places.isEmpty())
                return;
            // Stored before removeToLocation() enables the button, so that a send passes the
            // address found for the same position.
            self->addressString_ = places.first().name;
            self->removeToLocation(position);
        });
}

void LocationViewController::didFailToLocateUser(const QString&)
{
    UIViewControllerHUD::showHint(this, QStringLiteral("定位失败"));
}

void LocationViewController::removeToLocation(const Coordinate& coordinate)
{
    UIViewControllerHUD::hideHud(this);
    current_ = coordinate;
    ui::StaticMapView::Region region;
    region.latitude = coordinate.latitude;
    region.longitude = coordinate.longitude;
    // About 0.01 degrees each way; the float literal widened to double is 0.00999999977..., not
    // exactly 0.01.
    region.latitudeDelta = region.longitudeDelta = double(0.01f);
    mapView_->setRegion(mapView_->regionThatFits(region), true);
    if (isSendLocation_ && sendButton_)
        sendButton_->setEnabled(true);
    createAnnotationWithCoords(coordinate);
}

void LocationViewController::createAnnotationWithCoords(const Coordinate& coordinate)
{
    // The old pin goes first, so repeated position updates leave one pin on the map.
    mapView_->removePin();
    mapView_->setPin(coordinate.latitude, coordinate.longitude);
}

void LocationViewController::sendLocation()
{
    // The delegate gets the values before the screen is popped. Without a delegate the screen just
    // closes.
    if (delegate_)
        delegate_->sendLocationLatitude(current_.latitude, current_.longitude, addressString_);
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

} // namespace chat
