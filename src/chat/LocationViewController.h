#pragma once

#include "platform/media/Location.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Weak.h"

namespace ui {
class Button;
class StaticMapView;
}

namespace chat {

class LocationViewDelegate : public ui::WeakTarget {
public:
    virtual void sendLocationLatitude(double latitude, double longitude, const QString& address) {}
};

//! A map screen: send mode locates the user, finds an address, pins it and
//! hands it on with "发送"; view mode shows a given coordinate with a pin.
class LocationViewController : public ui::ViewController {
    Q_OBJECT
public:
    //! Send mode.
    explicit LocationViewController(QObject* parent = nullptr);
    //! View mode.
    static LocationViewController* initWithLocation(const platform::media::Coordinate& coordinate);
    ~LocationViewController() override;

    void setDelegate(LocationViewDelegate* delegate) { delegate_ = delegate; }
    bool isSendLocation() const { return isSendLocation_; }
    platform::media::Coordinate currentLocationCoordinate() const { return current_; }
    QString addressString() const { return addressString_; }
    ui::StaticMapView* mapView() const { return mapView_; }
    ui::Button* sendButton() const { return sendButton_; }

    void startLocation();
    void removeToLocation(const platform::media::Coordinate& coordinate);
    void createAnnotationWithCoords(const platform::media::Coordinate& coordinate);
    void sendLocation();
    void didUpdateUserLocation(const platform::media::Coordinate& position);
    void didFailToLocateUser(const QString& error);

protected:
    void viewDidLoad() override;

private:
    ui::StaticMapView* mapView_ = nullptr;
    ui::Button* sendButton_ = nullptr;
    platform::media::Coordinate current_;
    QString addressString_;
    bool isSendLocation_ = true;
    ui::Weak<LocationViewDelegate> delegate_;
};

} // namespace chat
