#pragma once

// A test running the app as a user of another country does: the C and C++ locales set the way
// QApplication applies the user's locale at start (setlocale(LC_ALL, "")), and Qt's default
// locale with them. The previous locales come back when it goes.
#include <QLocale>

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

class UserLocale {
public:
    explicit UserLocale(const std::string& name)
        : m_savedC(std::setlocale(LC_ALL, nullptr)), m_savedCpp(std::locale()), m_savedQt(QLocale())
    {
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            ADD_FAILURE() << "the locale " << name << " is not installed; scripts/install-deps.sh generates it";
            return;
        }
        std::setlocale(LC_ALL, name.c_str());
        QLocale::setDefault(QLocale(QString::fromStdString(name.substr(0, name.find('.')))));
        m_installed = true;
    }
    ~UserLocale()
    {
        std::locale::global(m_savedCpp);
        std::setlocale(LC_ALL, m_savedC.c_str());
        QLocale::setDefault(m_savedQt);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    bool installed() const { return m_installed; }

private:
    std::string m_savedC;
    std::locale m_savedCpp;
    QLocale m_savedQt;
    bool m_installed = false;
};

// The locales such tests run under: the English one and two that write a decimal comma.
inline const char* const kUserLocales[] = {"en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"};

// A readable test name for a locale parameter ("de_DE_UTF_8").
inline std::string localeTestName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c))))
            c = '_';
    return name;
}
