#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One entry of the selection screen: its text, what it stands for (a unit's MAC; nothing for
// a week day) and its tick. The class operations turn a timer's day list and unit list into
// entries and back.
class SelectionItem {
public:
    using Ptr = std::shared_ptr<SelectionItem>;
    using Items = std::vector<Ptr>;
    using Texts = std::vector<std::string>;

    SelectionItem(QString text, std::optional<std::string> itemId, bool selected)
        : m_text(std::move(text)), m_itemId(std::move(itemId)), m_selected(selected) {}
    // An item without an id (a day of the week).
    SelectionItem(QString text, bool selected) : m_text(std::move(text)), m_selected(selected) {}

    const QString& text() const { return m_text; }
    void setText(QString text) { m_text = std::move(text); }
    const std::optional<std::string>& itemId() const { return m_itemId; }
    void setItemId(std::optional<std::string> id) { m_itemId = std::move(id); }
    bool selected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

    // Monday to Sunday; the days "1" to "7" of the list are ticked, anything else is ignored.
    static Items selectionsForPeriodArray(const std::optional<Texts>& periodArray);
    // The ticked days as "1" to "7", ascending.
    static Texts periodArrayForSelections(const Items& items);
    // One entry per unit of the kind the unit manager knows, in its order, named by the
    // unit's nickname; ticked when the list holds its MAC exactly.
    static Items selectionsForMacArray(const std::optional<Texts>& macArray, int deviceType);
    // The MACs of the ticked entries, in entry order.
    static Texts macArrayForSelections(const Items& items);

private:
    QString m_text;
    std::optional<std::string> m_itemId;
    bool m_selected;
};
