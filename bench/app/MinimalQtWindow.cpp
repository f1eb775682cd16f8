// The floor of the app benchmarks: the least a Qt Widgets program does to show a screen. One
// window with one label, left open and idle; the benchmarks learn of its first paint, as of the
// app's, through a probe they preload. With the argument "zh" the label is Chinese, drawn from a
// CJK face: the floor of the app's Chinese interface.
#include <QApplication>
#include <QFont>
#include <QLabel>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool chinese = argc > 1 && std::strcmp(argv[1], "zh") == 0;
    QLabel window(chinese ? QString::fromUtf8("诺沃空调 — 客厅 26 °C") : QString("Norvo Air"));
    if (chinese)
        window.setFont(QFont(QStringList{"Noto Sans", "Noto Sans CJK SC"}));
    window.resize(320, 568);
    window.show();
    return application.exec();
}
