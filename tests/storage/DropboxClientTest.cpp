// When the Dropbox-not-running notice is due: a Dropbox folder and no client among the
// processes, counting a client by its executable, its program or the script it runs.
#include "storage/DropboxClient.h"

#include "platform/workspace/RunningProcesses.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using dropbox_client::State;
using workspace::RunningProcess;

RunningProcess process(const char* executable, const QStringList& arguments)
{
    return {QLatin1String(executable), arguments};
}

const QStringList kDropboxFolder{QStringLiteral("/home/me/Dropbox")};
const RunningProcess kShell = process("/usr/bin/bash", {QStringLiteral("bash")});

struct NoticeCase
{
    const char* name;
    QStringList dropboxFolders;
    QList<RunningProcess> processes;
    dropbox_client::State state;
};

void PrintTo(const NoticeCase& notice, std::ostream* out)
{
    *out << notice.name;
}

class DropboxNoticeTest : public ::testing::TestWithParam<NoticeCase>
{
};

TEST_P(DropboxNoticeTest, NotRunningOnlyWithADropboxFolderAndNoClient)
{
    const NoticeCase& notice = GetParam();
    const bool clientRunning =
        std::any_of(notice.processes.begin(), notice.processes.end(), dropbox_client::isClient);
    EXPECT_EQ(dropbox_client::state(notice.dropboxFolders, clientRunning), notice.state);
}

const QList<RunningProcess> kDropboxDaemon{
    kShell, process("/home/me/.dropbox-dist/dropbox-lnx.x86_64-191.4/DropBox",
                    {QStringLiteral("/home/me/.dropbox-dist/dropboxd")})};
const QList<RunningProcess> kMaestralScript{process(
    "/usr/bin/python3.11", {QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/bin/maestral"),
                            QStringLiteral("start"), QStringLiteral("-f")})};
const QList<RunningProcess> kMaestralModule{
    process("/usr/bin/python3.11",
            {QStringLiteral("python3"), QStringLiteral("-m"), QStringLiteral("Maestral_Qt")})};
const QList<RunningProcess> kEditor{process(
    "/usr/bin/vim.basic", {QStringLiteral("vim"), QStringLiteral("/home/me/Dropbox/notes.txt")})};
const QList<RunningProcess> kSearch{
    process("/usr/bin/grep", {QStringLiteral("grep"), QStringLiteral("dropbox_client")})};

INSTANTIATE_TEST_SUITE_P(
    Cases, DropboxNoticeTest,
    ::testing::Values(
        NoticeCase{"NoDropboxFolder", {}, {kShell}, State::NoFolder},
        NoticeCase{"NoDropboxFolderWhileAClientRuns", {}, kDropboxDaemon, State::Running},
        NoticeCase{"FolderAndNoClient", kDropboxFolder, {kShell}, State::NotRunning},
        NoticeCase{"FolderAndTheDropboxDaemon", kDropboxFolder, kDropboxDaemon, State::Running},
        NoticeCase{"FolderAndMaestralUnderPython", kDropboxFolder, kMaestralScript, State::Running},
        NoticeCase{"FolderAndMaestralAsModule", kDropboxFolder, kMaestralModule, State::Running},
        // Arguments after the program and its script are data, not what runs.
        NoticeCase{"AnEditorOnAFileInTheFolderIsNoClient", kDropboxFolder, kEditor,
                   State::NotRunning},
        NoticeCase{"ASearchForTheWordIsNoClient", kDropboxFolder, kSearch, State::NotRunning}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

} // namespace
