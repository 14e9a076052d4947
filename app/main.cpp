// The app's entry: sets up the platform stand-ins and opens the phone window.
#include "platform/core/AppHome.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::AppHome::configure(app.arguments());
    QLabel window;
    window.setWindowTitle(QStringLiteral("SchoolHome"));
    window.setFixedSize(320, 568);
    window.show();
    return app.exec();
}
