/*
 * Puts the logged-in account in front of the stored messages and prepares a message's text for
 * display. The storage calls look up the account each time and pass its name to HelpMsgTble, so a
 * change of login takes effect at the next call. For display, the content is cut at each '{', and
 * what follows the matching '}' is kept, with or without an icon in the marker's place.
 */
#include "HelpMsg.h"
#include "util/Settings.h"

#include "HelpMsgTble.h"
#include "StorageContext.h"

#include "util/Log.h"

namespace {

// Returns at least one piece, and keeps empty ones: an empty text gives one empty piece, and "a;"
// gives "a" and "".
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(separator, start);
        // When no separator is left, the length is larger than the rest of the text, and substr
        // stops at the end.
        pieces.push_back(text.substr(start, found - start));
        if (found == std::string::npos)
            return pieces;
        start = found + 1;
    }
}

// Message texts come from the server: shown as text, never as markup.
std::string escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Each character is replaced once in a single pass, so the '&' of an entity just written is
    // not escaped again.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> loginName()
{
    const auto account = StorageContext::loginAccount();
    if (!account)
        return std::nullopt;
    return account->name;
}

}  // namespace

HelpMsg::HelpMsg(const HelpMsgTble& row)
    : HelpMsgFields(row)
{
}

std::optional<std::string> HelpMsg::listedAccount()
{
    const auto name = loginName();
    if (!name) {
        Log::warn("you did not login yet, can't get msg");
        return std::nullopt;
    }
    if (*name == Settings::shared().demoAccountName())
        return std::nullopt;
    return name;
}

std::optional<std::vector<HelpMsg>> HelpMsg::getAllHelpMsgs()
{
    const auto name = listedAccount();
    if (!name)
        return std::nullopt;
    const auto rows = HelpMsgTble::getAllMsgInfos(*name);
    if (!rows)
        return std::nullopt;
    // Builds each element through the explicit row constructor, which copies the shared fields.
    return std::vector<HelpMsg>(rows->begin(), rows->end());
}

bool HelpMsg::SavePushMsg(const std::string& text)
{
    const auto name = loginName();
    // Uses loginName and not listedAccount, so the demo account is not turned away here.
    if (!name) {
        Log::warn("you did not login yet, can't save msg");
        return false;
    }
    return HelpMsgTble::addAlarmInfo(text, *name);
}

void HelpMsg::setMsgRead()
{
    const auto name = loginName();
    if (!name) {
        Log::warn("you did not login yet, can't change msg status");
        return;
    }
    HelpMsgTble::setRead(m_msgCode, *name);
    m_readSts = true;
}

bool HelpMsg::delMsg()
{
    const auto name = loginName();
    if (!name) {
        Log::warn("you did not login yet, can't del msg");
        return false;
    }
    return HelpMsgTble::delAlarmInfo(m_msgCode, *name);
}

std::string HelpMsg::messageContentDescription() const
{
    const auto pieces = split(m_msgContent, '{');
    // Fewer than two pieces means there is no '{', so the content is returned unchanged.
    if (pieces.size() < 2)
        return m_msgContent;
    std::string text;
    for (const auto& piece : pieces) {
        const size_t close = piece.find('}');
        // "Press {x} now" splits into "Press " and "x} now"; the second piece loses "x}", and the
        // spaces on both sides remain.
        text += close == std::string::npos ? piece : piece.substr(close + 1);
    }
    return text;
}

std::string HelpMsg::htmlString() const
{
    const auto icons = split(m_icon, ';');
    const auto pieces = split(m_msgContent, '{');
    const std::string side = std::to_string(kIconSide);
    std::string body;
    if (pieces.size() < 2) {
        body = escaped(m_msgContent);
    } else {
        for (size_t k = 0; k < pieces.size(); ++k) {
            const auto& piece = pieces[k];
            const size_t close = piece.find('}');
            if (close == std::string::npos) {
                body += escaped(piece);
                continue;
            }
            // Piece 0 is the text before the first marker, so piece k belongs to icon k - 1. A
            // marker with no icon left is dropped without an image.
            if (k >= 1 && k <= icons.size())
                body += "<img border=\"0\" src=\"" + escaped(icons[k - 1]) + "\" width=\"" + side + "\" height=\"" + side
                    + "\">";
            // Text and icon names are escaped piece by piece, before they join the markup, so the
            // tags added here stay intact.
            body += escaped(piece.substr(close + 1));
        }
    }
    return "<html><body style=\"background-color: transparent\"><font color=\"gray\"><p>" + body
        + "</p></font></body></html>";
}
