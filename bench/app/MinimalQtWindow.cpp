// The floor of the app benchmarks: the least a Qt Widgets program does to show a screen. One
// window with one label, left open and idle; the benchmarks learn of its first paint, as of the
// app's, through a probe they preload.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window("Norvo Air");
    window.resize(320, 568);
    window.show();
    return application.exec();
}
