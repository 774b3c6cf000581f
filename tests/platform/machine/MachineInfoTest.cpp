#include "platform/machine/MachineInfo.h"

#include "tests/support/TempHome.h"

#include <QFile>
#include <QHostInfo>
#include <gtest/gtest.h>

namespace {

// Points one of the machine files at a fixture for the test's lifetime.
class MachineFile
{
public:
    MachineFile(const char* variable, const TempHome& home, const std::optional<QByteArray>& text)
        : m_variable(variable)
    {
        const QString name = QString::fromLatin1(variable);
        const QString path = text ? home.writeFile(name, *text) : home.file(name);
        qputenv(variable, QFile::encodeName(path));
    }
    ~MachineFile() { qunsetenv(m_variable); }

private:
    const char* m_variable;
};

struct MachineIdCase
{
    const char* name;
    std::optional<QByteArray> contents;
    std::optional<QString> uuid;
};

void PrintTo(const MachineIdCase& c, std::ostream* out)
{
    *out << c.name;
}

class MachineIdTest : public ::testing::TestWithParam<MachineIdCase>
{
};

TEST_P(MachineIdTest, IsWrittenAsAnUpperCaseUuid)
{
    TempHome home;
    MachineFile file("VANTREE_MACHINE_ID_FILE", home, GetParam().contents);
    EXPECT_EQ(machine_info::platformUUID(), GetParam().uuid);
}

INSTANTIATE_TEST_SUITE_P(
    MachineInfo, MachineIdTest,
    ::testing::Values(
        MachineIdCase{"valid", QByteArray("0123456789abcdef0123456789abcdef\n"),
                      u"01234567-89AB-CDEF-0123-456789ABCDEF"_qs},
        MachineIdCase{"withoutLineFeed", QByteArray("fedcba9876543210fedcba9876543210"),
                      u"FEDCBA98-7654-3210-FEDC-BA9876543210"_qs},
        MachineIdCase{"uninitialized", QByteArray("uninitialized\n"), std::nullopt},
        MachineIdCase{"tooShort", QByteArray("0123456789abcdef0123456789abcde\n"), std::nullopt},
        MachineIdCase{"notHex", QByteArray("0123456789abcdef0123456789abcdeg\n"), std::nullopt},
        MachineIdCase{"empty", QByteArray(), std::nullopt},
        MachineIdCase{"missing", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct MachineInfoCase
{
    const char* name;
    QByteArray contents;
    QString computerName; // empty: the short host name
};

void PrintTo(const MachineInfoCase& c, std::ostream* out)
{
    *out << c.name;
}

class ComputerNameTest : public ::testing::TestWithParam<MachineInfoCase>
{
};

TEST_P(ComputerNameTest, IsThePrettyHostNameElseTheShortHostName)
{
    TempHome home;
    MachineFile file("VANTREE_MACHINE_INFO_FILE", home, GetParam().contents);
    const QString expected = GetParam().computerName.isEmpty()
                                 ? QHostInfo::localHostName().section(u'.', 0, 0)
                                 : GetParam().computerName;
    EXPECT_EQ(machine_info::sharingComputerName(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    MachineInfo, ComputerNameTest,
    ::testing::Values(
        MachineInfoCase{"doubleQuoted", "PRETTY_HOSTNAME=\"Kim's Desk\"\n", u"Kim's Desk"_qs},
        MachineInfoCase{"singleQuoted", "PRETTY_HOSTNAME='A \"b\" \\c'\n", u"A \"b\" \\c"_qs},
        MachineInfoCase{"escapes", "PRETTY_HOSTNAME=Kim\\'s\\ Desk\n", u"Kim's Desk"_qs},
        MachineInfoCase{"escapesInDoubleQuotes", "PRETTY_HOSTNAME=\"a\\\"b\\\\c\\d\"\n",
                        u"a\"b\\c\\d"_qs},
        MachineInfoCase{"nonAscii", "PRETTY_HOSTNAME=\"Zoë's Mac\"\n", u"Zoë's Mac"_qs},
        MachineInfoCase{"amongOtherKeys",
                        "# comment\nCHASSIS=laptop\nPRETTY_HOSTNAME=\"Desk\"\nLOCATION=x\n",
                        u"Desk"_qs},
        MachineInfoCase{"emptyName", "PRETTY_HOSTNAME=\"\"\n", QString()},
        MachineInfoCase{"commentedOut", "#PRETTY_HOSTNAME=\"Desk\"\n", QString()},
        MachineInfoCase{"noFileContents", "", QString()}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
