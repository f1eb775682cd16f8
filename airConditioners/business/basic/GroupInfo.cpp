#include "GroupInfo.h"

#include <utility>

GroupInfo::GroupInfo(std::string groupID, std::string groupName)
    : m_groupID(std::move(groupID)), m_groupName(std::move(groupName))
{
}
