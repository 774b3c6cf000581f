// When the Dropbox-not-running notice is due: a Dropbox folder and no client among the
// processes, counting a client by its executable or by the file names of its arguments.
#include "storage/DropboxClient.h"

#include <gtest/gtest.h>

namespace {

using workspace::RunningProcess;

const QStringList kDropboxFolder{QStringLiteral("/home/me/Dropbox")};
const RunningProcess kShell{QStringLiteral("/usr/bin/bash"), QStringLiteral("bash")};

struct NoticeCase
{
    const char* name;
    QStringList dropboxFolders;
    QList<RunningProcess> processes;
    bool noticeDue;
};

void PrintTo(const NoticeCase& notice, std::ostream* out)
{
    *out << notice.name;
}

class DropboxNoticeTest : public ::testing::TestWithParam<NoticeCase>
{
};

TEST_P(DropboxNoticeTest, DueOnlyWithADropboxFolderAndNoClient)
{
    const NoticeCase& notice = GetParam();
    EXPECT_EQ(dropbox_client::noticeDue(notice.dropboxFolders, notice.processes), notice.noticeDue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropboxNoticeTest,
    ::testing::Values(
        NoticeCase{"NoDropboxFolder", {}, {kShell}, false},
        NoticeCase{"NoDropboxFolderNoProcesses", {}, {}, false},
        NoticeCase{"FolderAndNoClient", kDropboxFolder, {kShell}, true},
        NoticeCase{"FolderAndTheDropboxDaemon",
                   kDropboxFolder,
                   {kShell,
                    {QStringLiteral("/home/me/.dropbox-dist/dropbox-lnx.x86_64-191.4/DropBox"),
                     QStringLiteral("/home/me/.dropbox-dist/dropboxd")}},
                   false},
        NoticeCase{"FolderAndMaestralUnderPython",
                   kDropboxFolder,
                   {{QStringLiteral("/usr/bin/python3.11"),
                     QStringLiteral("/usr/bin/python3 /usr/bin/maestral start -f")}},
                   false},
        NoticeCase{
            "FolderAndMaestralAsModule",
            kDropboxFolder,
            {{QStringLiteral("/usr/bin/python3.11"), QStringLiteral("python3 -m Maestral_Qt")}},
            false},
        NoticeCase{"AnEditorOnAFileInTheFolderIsNoClient",
                   kDropboxFolder,
                   {{QStringLiteral("/usr/bin/vim.basic"),
                     QStringLiteral("vim /home/me/Dropbox/notes.txt")}},
                   true}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

} // namespace
