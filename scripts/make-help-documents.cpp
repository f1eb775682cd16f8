// Draws the cloud stand-in's two help documents (help_cn.pdf, help_en.pdf) with QPdfWriter,
// so that their text is real PDF text in embedded fonts. Run by make-help-documents.sh.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QTextDocument>

#include <cstdio>

namespace {

// With the margins taken off both sides, 88 by 158 mm remain for the text.
constexpr double kPageWidthMm = 100;
constexpr double kPageHeightMm = 170;
constexpr double kMarginMm = 6;
// In points, as QFont takes it, so the printed size does not depend on the writer's resolution.
constexpr int kBodyFontSize = 18;

// The name in file is relative to the output folder, and family sets the font of the whole
// document, headings included.
struct Document {
    QString file;
    QString family;
    QString title;
    QList<QPair<QString, QString>> sections;  // heading, text
};

// Builds the document as HTML, lays it out on pages of the writer's printable size and prints it
// into the PDF.
bool write(const Document& document, const QString& folder)
{
    QPdfWriter writer(QDir(folder).filePath(document.file));
    writer.setTitle(document.title);
    writer.setCreator("Norvo Air help documents");
    // A page the shape of the phone's screen with narrow margins, its body text large enough
    // that the page read at the screen's width needs no enlarging.
    writer.setPageSize(QPageSize(QSizeF(kPageWidthMm, kPageHeightMm), QPageSize::Millimeter, "Phone"));
    writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    // Dots per inch, which sets the pixel grid for the layout below: the 88 mm text width becomes
    // roughly 500 pixels.
    writer.setResolution(144);

    // Titles and texts are plain text; escaping keeps a character such as < or & from being read
    // as markup.
    QString html = "<h1 style='color:#1c8fb0'>" + document.title.toHtmlEscaped() + "</h1>";
    for (const auto& [heading, text] : document.sections)
        html += "<h3>" + heading.toHtmlEscaped() + "</h3><p>" + text.toHtmlEscaped() + "</p>";
    QTextDocument text;
    // The HTML names no font, so paragraphs take this one and heading sizes are scaled from it.
    text.setDefaultFont(QFont(document.family, kBodyFontSize));
    text.setHtml(html);
    // A document that has a page height of its own is printed with the pages it already has.
    // Without one, print() would paginate it itself, adding its own margins and page numbers
    // inside those of the writer.
    text.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
    text.print(&writer);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt's font handling needs the application object, so it has to exist before any document is
    // laid out.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-help-documents FOLDER\n");
        return 2;
    }
    // The argument arrives in the locale's encoding, so a folder name outside ASCII has to be
    // converted from that.
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const Document english{
        "help_en.pdf", "DejaVu Sans", "Norvo Air help",
        {{"Logging in", "Log in with the account you registered. Without a connection to the service the app logs in "
                        "with the units it stored last time."},
         {"Controlling a unit", "Tap a group's page to turn its units on or off; set the mode, the wind and the "
                                "temperature from the powered-on page. The app waits for the unit's answer."},
         {"Adding a unit", "Choose a new unit in the settings, join its own Wi-Fi and give it the name and password of "
                           "your home network."},
         {"Messages", "Alarms of your units and messages of the service are listed in the message centre; open one "
                      "to mark it read, delete messages you no longer need."}}};
    const Document chinese{
        "help_cn.pdf", "Noto Sans CJK SC", QString::fromUtf8("诺沃空气使用帮助"),
        {{QString::fromUtf8("登录"), QString::fromUtf8("使用注册的账户登录。无法连接服务时，应用会用上次保存的设备登录。")},
         {QString::fromUtf8("控制设备"), QString::fromUtf8("在分组页面开关设备；在开机页面设置模式、风速和温度。应用会等待设备的应答。")},
         {QString::fromUtf8("添加设备"), QString::fromUtf8("在设置中选择新设备，连接设备自己的 Wi-Fi，并填写家中网络的名称和密码。")},
         {QString::fromUtf8("消息"), QString::fromUtf8("设备报警和服务消息列在消息中心；打开一条即标为已读，不需要的消息可以删除。")}}};
    return write(english, folder) && write(chinese, folder) ? 0 : 1;
}
