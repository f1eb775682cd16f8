#pragma once

#include "kit/TableViewCell.h"

#include <QStringList>

class ImageView;
class Label;

// A row of the energy detail lists: a period label, the energy (with its icon) and, in rows of
// three columns, the running time (with its icon). An empty row shows nothing.
class energyDetailCell : public TableViewCell {
    Q_OBJECT
public:
    energyDetailCell(Style style, const QString& reuseIdentifier, const QStringList& row, const QString& showFlag,
                     QWidget* parent = nullptr);

    const QStringList& DATAarry() const { return m_row; }
    Label* FristLabel() const { return m_first; }
    ImageView* SecondImageV() const { return m_secondImage; }
    Label* SecondLabel() const { return m_second; }
    ImageView* ThridImageV() const { return m_thirdImage; }
    Label* ThridLabel() const { return m_third; }

private:
    QStringList m_row;
    Label* m_first = nullptr;
    ImageView* m_secondImage = nullptr;
    Label* m_second = nullptr;
    ImageView* m_thirdImage = nullptr;
    Label* m_third = nullptr;
};
