// A bare Qt Widgets program: one 320 x 568 window, shown at once. With
// SCHOOLHOME_FIRST_FRAME_MARK set it prints "first frame" to stderr once the
// window has painted, with the CPU time used so far, exactly as the app does.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include <cstdio>

#include <sys/resource.h>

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
            rusage use{};
            getrusage(RUSAGE_SELF, &use);
            const long long cpu = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000LL +
                                  (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
            std::fprintf(stderr, "first frame cpu %lld\n", cpu);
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
