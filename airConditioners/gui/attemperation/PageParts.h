#pragma once

#include <QRectF>
#include <QString>

class ImageView;
class Label;
class QWidget;
class View;

// What the control pages share: texts by key (a missing key shows as the key), the interface
// language test, the air-quality words, the static digit pictures and the community box.
class PageParts {
public:
    PageParts() = delete;

    static QString text(const char* key);
    static bool isChineseInterface();
    // The word of an air-quality level 1..5 ("优" … "很差"); a null text for other levels.
    static QString qualityWord(int level);
    // "空气质量" followed by the level's word; a null text for other levels.
    static QString qualityText(int level);
    // The static picture of one digit ("air_Nornum_<digit>.png").
    static QString digitPictureName(int digit);
    // Shows a two-digit value as tens and units in two picture views.
    static void showDigits(ImageView* tens, ImageView* units, int value);
    // A white label of the pages, shrinking its text to fit down to a readable size.
    static Label* label(QWidget* parent, const char* objectName, const QRectF& frame, double fontSize, bool bold);
    // A thin dark outline around a white text or picture that stands on the mode clips, whose
    // pale frames (the cloud sky, the heating glow) would otherwise swallow it.
    static void outlineOnClips(QWidget* view);
    // The community-temperature box: its value and its caption, hidden until it has a value.
    static View* communityBox(QWidget* parent, const QRectF& frame, Label** value, Label** caption);
};
