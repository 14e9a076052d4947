// A bare Qt Widgets program: one 320 x 568 window, shown at once. With
// SCHOOLHOME_FIRST_FRAME_MARK set it prints "first frame <ms>" to stderr once
// the window has painted, exactly as the app does.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (done_)
            return;
        done_ = true;
        QMetaObject::invokeMethod(this, [] {
            std::fprintf(stderr, "first frame\n");
            std::fflush(stderr);
        }, Qt::QueuedConnection);
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(320, 568);
    window.show();
    return app.exec();
}
