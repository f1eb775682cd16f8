/*
 * Builds a curve's background once, in the constructor: EnergyAxisLabels works out frames and
 * texts from the points, and these become child widgets that their Qt parent deletes, so the two
 * vectors hold plain pointers that own nothing.
 */
#include "energyCurveBGView.h"

#include "EnergyAxisLabels.h"

#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

namespace {

constexpr double kLabelFontSize = 11;

Label* makeLabel(QWidget* parent, const QRectF& frame, const QString& text, int index)
{
    auto* label = new Label(frame, parent);
    label->setObjectName(QString("lblShowDate%1").arg(index + 1));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setFont(Fonts::systemFont(kLabelFontSize));
    label->setText(text);
    return label;
}

}  // namespace

energyCurveBGView::energyCurveBGView(const QRectF& frame, int groupType, const energyData::Series& points, double,
                                     double width, QWidget* parent)
    : View(frame, parent)
{
    setObjectName("energyCurveBGView");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (points.empty())
        return;
    const auto layout = EnergyAxisLabels::layout(points, groupType, width, frame.height());
    if (points.size() == 1) {
        m_labels.push_back(makeLabel(this, layout.labels.front(), layout.texts.front(), 0));
        return;
    }
    // Starts at 1 because the first label has no line, so m_gridLines[i] belongs to m_labels[i +
    // 1] and both carry the same number in their object names.
    for (int i = 1; i < EnergyAxisLabels::kMaxLabels; ++i) {
        auto* line = new ImageView(Image::named("axis_grid-line_vertical.png"), this);
        line->setObjectName(QString("gridLineVertical%1").arg(i + 1));
        line->setHidden(true);
        m_gridLines.push_back(line);
    }
    for (int i = 0; i < EnergyAxisLabels::kMaxLabels; ++i) {
        // All kMaxLabels labels are made; those past the layout's frames get a 20 × 20 frame and
        // stay hidden. Their texts are read too, so layout.texts needs kMaxLabels entries.
        const bool used = i < int(layout.labels.size());
        Label* label = makeLabel(this, used ? layout.labels[std::size_t(i)] : QRectF(0, 0, 20, 20),
                                 layout.texts[std::size_t(i)], i);
        label->setHidden(!used);
        m_labels.push_back(label);
    }
    for (std::size_t i = 0; i < layout.gridLines.size(); ++i) {
        m_gridLines[i]->setFrame(layout.gridLines[i]);
        m_gridLines[i]->setHidden(false);
    }
    m_iLblShowDateNum = layout.count;
}

int energyCurveBGView::getShowDataPointNum(int count)
{
    return EnergyAxisLabels::getShowDataPointNum(count);
}
