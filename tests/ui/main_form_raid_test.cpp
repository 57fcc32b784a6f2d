// "Open RAID members...": the shuffled members of a RAID 5 made from the demo disk, one member
// missing, give the true geometry first, and opening it shows the original disk's partitions;
// Escape during the detection stops it with nothing opened; members that cannot be used are
// refused with a message before anything runs; the document is saved beside the members, never
// over one of them.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/demo_image.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/source_scripts.h"
#include "fs/volume_descs.h"
#include "main_form_fixture.h"
#include "ui/map_work_surface.h"
#include "ui/partition_key.h"
#include "ui/raid_candidates_dialog.h"
#include "ui/raid_member_set.h"
#include "ui/raid_members_dialog.h"
#include "ui_test_support.h"

namespace quarvel::test {
namespace {

std::string Slurp(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The partition key as text: what the map shows of the drive's partitions.
std::vector<std::string> Key_Texts(Tmainform& Form) {
  std::vector<std::string> texts;
  for (const TPartitionKey::TEntry& e : Form.Work_Surface().Key()->Entries())
    texts.push_back(e.Caption.toStdString() + " " + e.Text.toStdString());
  return texts;
}

// What the Volume label tells at the start of each volume the window found.
std::vector<std::string> Volume_Texts(Tmainform& Form) {
  std::vector<std::string> texts;
  if (const TVolumeDescs* descs = Form.Get_VolDescs())
    for (const int64_t start : {2048, 6144, 22528, 159744, 186368})
      texts.push_back(descs->Get_Info(start));
  return texts;
}

// Answers the members dialog with Members (and a disk count), then runs Then on the dialog that
// follows, if any.
void Answer_Members(std::vector<std::string> Members, int Disks,
                    std::function<void(QWidget*)> Then = {}) {
  When_Modal_Shown([Members, Disks, Then](QWidget* dialog) {
    auto* members = qobject_cast<TRaidMembersDialog*>(dialog);
    ASSERT_NE(nullptr, members);
    for (const std::string& m : Members) members->Add_Member({m, nullptr});
    members->Count_Box()->setValue(Disks);
    if (Then) When_Modal_Shown(Then);
    Click(dialog, "&Detect");
    // A refused choice keeps the dialog open: it is closed here.
    if (dialog->isVisible()) Click(dialog, "&Cancel");
  });
}

class MainFormRaidTest : public MainFormTest {};

TEST_F(MainFormRaidTest, RefusedMembersAreNamedAndNothingRuns) {
  const std::string good = Image("good.img", 2000);
  const std::string other = Image("other.img", 2000);
  const std::string empty = Folder / "empty.img";
  testing::Write_File(empty, {});
  const std::string absent = Folder / "absent.img";
  Start({good});
  TLowLevelDrive* shown = Form->Get_Drive();
  const int drives = Form->Get_DList()->Count();
  // Boxes: the drive's own report of what it could not open comes before the refusal.
  const struct {
    std::vector<std::string> members;
    int disks;
    int boxes;
    std::string message;
  } cases[] = {
      {{}, 0, 1, TRaidMembersDialog::kNoMember},
      {{good, other, empty}, 2, 1, TRaidMembersDialog::kTooFewDisks},
      {{good, other, empty},
       0,
       2,
       "The member \"" + empty +
           "\" cannot be opened as a drive, so the detection does not start."},
      {{absent, good},
       0,
       2,
       "The member \"" + absent +
           "\" cannot be opened as a drive, so the detection does not start."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testing::TScriptedInteraction ui;
    for (int i = 0; i < c.boxes; ++i) ui.Answer(mrOk);
    Answer_Members(c.members, c.disks);
    Act("Action_OpenRaid")->trigger();
    Settle();
    ASSERT_EQ(static_cast<size_t>(c.boxes), ui.Messages.size() + ui.ErrorDialogs.size());
    ASSERT_FALSE(ui.Messages.empty());
    EXPECT_EQ(c.message, ui.Messages.back().Msg);
    EXPECT_TRUE(ui.WaitTexts.empty()) << "the detection ran";
    EXPECT_EQ(shown, Form->Get_Drive());
    EXPECT_EQ(drives, Form->Get_DList()->Count());
  }
}

TEST_F(MainFormRaidTest, EscapeDuringTheDetectionStopsItAndOpensNothing) {
  const std::string a = Image("a.img", 3000);
  const std::string b = Image("b.img", 3000);
  const std::string c = Image("c.img", 3000);
  Start({a});
  TLowLevelDrive* shown = Form->Get_Drive();
  const int drives = Form->Get_DList()->Count();
  testing::TScriptedInteraction ui;
  ui.Press_Escape(true);  // down at the first step, then let go
  ui.Press_Escape(false);
  ui.Answer(mrYes);  // "Do you want to cancel?"
  Answer_Members({a, b, c}, 0);
  Act("Action_OpenRaid")->trigger();
  Settle();
  ASSERT_FALSE(ui.WaitTexts.empty());
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Do you want to cancel?", ui.Messages[0].Msg);
  EXPECT_FALSE(ui.WaitVisible);
  EXPECT_TRUE(ui.MainWindowEnabled);
  EXPECT_EQ(nullptr, QApplication::activeModalWidget()) << "no candidates after a stop";
  EXPECT_EQ(shown, Form->Get_Drive());
  EXPECT_EQ(drives, Form->Get_DList()->Count());
}

TEST(RaidMemberSet, ProtectsTheMembersAndNamesTheDocumentBesideTheFirst) {
  testing::TTempFolder folder;
  const std::string first = folder / "m1.img";
  const std::string second = folder / "m2.img";
  testing::Write_File(first, std::vector<uint8_t>(4096, 1));
  testing::Write_File(second, std::vector<uint8_t>(4096, 2));
  TRaidMemberSet set;
  ASSERT_EQ("", set.Open({{first, nullptr}, {second, nullptr}}));
  EXPECT_EQ((std::vector<std::string>{first, second}), set.Names());
  ASSERT_EQ(2u, set.Drives().size());
  for (const std::string& member : {first, second})
    EXPECT_THROW(Check_Output_Name(member, set.Protected()), std::exception) << member;
  EXPECT_NO_THROW(Check_Output_Name(folder / "new.vim", set.Protected()));

  TRaidCandidate c;
  c.Level = TRaidLevel::Raid5;
  c.Rotation = TParityRotation::RightAsymmetric;
  EXPECT_EQ(folder / "raid5-right-asymmetric.vim", set.Default_Vim_Path(c));
  testing::Write_File(folder / "raid5-right-asymmetric.vim", {});
  EXPECT_EQ(folder / "raid5-right-asymmetric-2.vim", set.Default_Vim_Path(c));
  c.Level = TRaidLevel::Raid0;
  c.Rotation = TParityRotation::None;
  EXPECT_EQ(folder / "raid0.vim", set.Default_Vim_Path(c));
}

TEST(RaidCandidatesDialog, TellsTheSampleTheNotesAndEachCandidatesEvidence) {
  TRaidCandidate best;
  best.Level = TRaidLevel::Raid0;
  best.BlockSectors = 128;
  best.Disks = {1, 0};
  best.Confidence = 0.874;
  best.Evidence = {"volume sector 0 holds a partition table", "confirmed: FAT16 at 2048"};
  TRaidCandidate next = best;
  next.Disks = {0, 1};
  next.Confidence = 1.7;  // shown as at most 100 %
  next.Evidence.clear();
  TRaidReport report;
  report.SampledSectors = 65536;
  report.EvidenceSectors = 3080;
  report.Consistent = false;
  report.Notes = {"member 3 does not belong to the set"};
  report.Candidates = {best, next};

  EXPECT_EQ(
      "Read 65,536 sectors of each member; the file-system checks read 3,080 sectors more.\n"
      "The members do not form one consistent set: none of these geometries can be trusted.\n"
      "member 3 does not belong to the set",
      TRaidCandidatesDialog::Report_Text(report));
  const TRaidCandidate* saved = nullptr;
  TRaidCandidatesDialog dialog(nullptr, report, [&](const TRaidCandidate& c) { saved = &c; });
  dialog.show();
  ASSERT_EQ(2, dialog.Candidate_List()->count());
  EXPECT_EQ("1. " + best.Summary() + " - confidence 87 %",
            dialog.Candidate_List()->item(0)->text().toStdString());
  EXPECT_EQ("2. " + next.Summary() + " - confidence 100 %",
            dialog.Candidate_List()->item(1)->text().toStdString());
  EXPECT_EQ(0, dialog.Chosen());
  EXPECT_EQ("volume sector 0 holds a partition table\nconfirmed: FAT16 at 2048",
            dialog.Evidence_Text()->toPlainText().toStdString());
  dialog.Candidate_List()->setCurrentRow(1);
  EXPECT_EQ("No structure confirmed or refuted this geometry.",
            dialog.Evidence_Text()->toPlainText().toStdString());
  Click(&dialog, "&Save as...");
  EXPECT_EQ(&report.Candidates[1], saved);
}

// The demo disk and a RAID 5 of four members made from it with member 2 dropped, once.
class MainFormRaidDemoTest : public MainFormTest {
 protected:
  static void SetUpTestSuite() {
    const auto raid = testing::Find_Source_Script("make-raid-fixtures");
    if (raid.empty()) {
      fSkip = "scripts not found from QUARVEL_CLI";
      return;
    }
    fFolder = new testing::TTempFolder();
    fImage = *fFolder / "demo.img";
    const std::string err = *fFolder / "make.err";
    const auto demo = testing::Make_Demo_Image(fImage, err);
    fSkip = demo.Skip;
    fFailure = demo.Failure;
    if (!fSkip.empty() || !fFailure.empty()) return;
    fSet = *fFolder / "raid5";
    fFailure = testing::Make_Raid_Set(raid.string(), fImage, fSet, "--drop 2", "/dev/null", err);
  }
  static void TearDownTestSuite() {
    delete fFolder;
    fFolder = nullptr;
  }
  void SetUp() override {
    if (!fSkip.empty()) GTEST_SKIP() << fSkip;
    ASSERT_TRUE(fFailure.empty()) << fFailure;
  }

  static inline std::string fSkip;
  static inline std::string fFailure;
  static inline testing::TTempFolder* fFolder = nullptr;
  static inline std::string fImage;
  static inline std::string fSet;
};

TEST_F(MainFormRaidDemoTest, TheTrueGeometryComesFirstAndOpensWithTheOriginalsPartitions) {
  Start({fImage});
  const std::vector<std::string> original = Key_Texts(*Form);
  ASSERT_GE(original.size(), 5u);
  const std::vector<std::string> volumes = Volume_Texts(*Form);
  for (const std::string& v : volumes) ASSERT_NE("", v);
  const std::string m1 = fSet + "/member1.img";
  const std::string m3 = fSet + "/member3.img";
  const std::string m4 = fSet + "/member4.img";
  // The document the fixture script wrote is there: the default name steps aside.
  const std::string saved = fSet + "/raid5-left-symmetric-2.vim";
  testing::TScriptedInteraction ui;
  ui.Answer_File(m1);  // saving over a member is refused...
  ui.Answer(mrOk);     // ...with a message
  ui.Answer_File(saved);

  std::vector<std::string> rows;
  std::string report;
  std::string evidence;
  // Shuffled: disk 1 is member1, disk 3 member3, disk 4 member4, disk 2 is missing.
  Answer_Members({m3, m1, m4}, 4, [&](QWidget* dialog) {
    auto* candidates = qobject_cast<TRaidCandidatesDialog*>(dialog);
    ASSERT_NE(nullptr, candidates);
    for (int i = 0; i < candidates->Candidate_List()->count(); ++i)
      rows.push_back(candidates->Candidate_List()->item(i)->text().toStdString());
    report = candidates->Report_Label()->text().toStdString();
    evidence = candidates->Evidence_Text()->toPlainText().toStdString();
    EXPECT_EQ(0, candidates->Chosen());
    Click(dialog, "&Save as...");
    Click(dialog, "&Save as...");
    Click(dialog, "&Open");
  });
  Act("Action_OpenRaid")->trigger();
  Settle(200);

  ASSERT_FALSE(rows.empty());
  // Given members are numbered in the order chosen: disk 1 is the second given, and so on.
  EXPECT_EQ(0u, rows[0].find("1. RAID 5, 64 KiB blocks, members 2,missing,1,3, left-symmetric"))
      << rows[0];
  EXPECT_NE(std::string::npos, report.find("Read 65,536 sectors of each member")) << report;
  EXPECT_NE(std::string::npos, evidence.find("starts with a NTFS boot sector")) << evidence;

  ASSERT_FALSE(ui.Messages.empty());
  EXPECT_NE(std::string::npos, ui.Messages[0].Msg.find("Cannot create file")) << ui.Messages[0].Msg;
  EXPECT_EQ(33554432u, std::filesystem::file_size(m1)) << "the member was not touched";
  const std::string document = Slurp(saved);
  EXPECT_NE(std::string::npos, document.find("<virtualimage>"));
  EXPECT_NE(std::string::npos, document.find(m3));

  TLowLevelDrive* opened = Form->Get_Drive();
  ASSERT_NE(nullptr, opened);
  EXPECT_EQ(3, opened->DriveKind());
  // The candidate opened is the one saved: it goes by its file's name.
  EXPECT_EQ(saved, opened->Info_Drive_Letter_Without_Colon());
  EXPECT_EQ(opened, Form->Get_PbHdl().Get_Drive());
  EXPECT_EQ(original, Key_Texts(*Form));
  EXPECT_EQ(volumes, Volume_Texts(*Form));
  // The volume's bytes are the original's: a sample spread over the whole disk.
  const std::string disk = Slurp(fImage);
  ASSERT_EQ(static_cast<int64_t>(disk.size() / kSectorSize), opened->Total_Sectors());
  int differing = 0;
  for (int64_t s = 0; s < opened->Total_Sectors(); s += 61) {
    uint16_t error = 0;
    const uint8_t* sector = opened->Get_Read_Ptr(s, error);
    ASSERT_NE(nullptr, sector) << s;
    if (std::memcmp(sector, disk.data() + s * kSectorSize, kSectorSize) != 0) ++differing;
  }
  EXPECT_EQ(0, differing);
}

}  // namespace
}  // namespace quarvel::test
