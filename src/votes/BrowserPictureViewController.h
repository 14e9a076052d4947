#pragma once
// The picture browser as the vote and class-circle screens open it: a list of
// pictures at hand, uploaded vote pictures (shown from their local picture) or
// web addresses.

#include "models/reply/VoteModels.h"
#include "platform/ui/media/PictureBrowser.h"

#include <variant>

class BrowserPictureViewController : public ui::PictureBrowserViewController {
    Q_OBJECT
public:
    using Item = std::variant<QImage, VotePictureInfo, QString>;
    explicit BrowserPictureViewController(QObject* parent = nullptr);

    QList<Item> imageArray;

    static QList<Item> items(const QList<VotePictureInfo>& pictures);
    static QList<Item> items(const QStringList& addresses);
    static ui::BrowserPicture picture(const Item& item);

protected:
    void viewDidLoad() override;
};
