/*
 * Builds a shell script that plays the page reader, and hands it to PageJudge for the life of a
 * guard object. The count of starts lives in a file, since each start is a new process.
 */
#include "FakePageReader.h"

#include "kit/PageJudge.h"
#include "kit/PageReaderProtocol.h"

#include <QFile>

#include <gtest/gtest.h>

QString fakePageReader(const QTemporaryDir& folder, const std::vector<std::string>& answers)
{
    const QString script = folder.filePath("reader.sh");
    const std::string counter = folder.filePath("starts").toStdString();
    std::string greeting = PageReaderProtocol::kGreeting;
    greeting.pop_back();  // the line's end is printf's
    std::string text = "#!/bin/sh\ncat > /dev/null\nn=$(cat '" + counter + "' 2>/dev/null || echo 0)\n"
                       "echo $((n + 1)) > '" + counter + "'\ncase $n in\n";
    // With two answers, the first start finds count 0 and takes branch 0; every later one falls to
    // the * branch.
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string pattern = i + 1 == answers.size() ? "*" : std::to_string(i);
        text += "  " + pattern + ") ";
        // The answer becomes a printf format inside single quotes, so it must hold no quote or
        // stray percent sign.
        text += answers[i].empty() ? "exec sleep 600" : "printf '" + greeting + "\\n" + answers[i] + "\\n'";
        text += " ;;\n";
    }
    text += "esac\n";
    QFile file(script);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(text));
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

PagesClearedByTheReader::PagesClearedByTheReader()
{
    EXPECT_TRUE(m_folder.isValid());
    PageJudge::shared().forgetVerdictsForTests();
    PageJudge::setProgramForTests(fakePageReader(m_folder, {"V page 1 1 1"}));
}

// The body runs before m_folder is destroyed, so PageJudge drops the script's path while the
// script still exists.
PagesClearedByTheReader::~PagesClearedByTheReader()
{
    PageJudge::setProgramForTests({});
    PageJudge::shared().forgetVerdictsForTests();
}
