/*
 * Exercises the link between a running copy of the program and later starts over a local socket,
 * then the choice of a data file's kind from its path. A Running holds an InstanceServer whose
 * handlers report into its own fields, and the client calls reach that server by name and bring
 * its answer back. Listen has to succeed first, and the recorded hand-overs are read only after
 * the event loop has run once more.
 */
#include <vector>

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>

#include "app/data_file_kind.h"
#include "app_test_env.h"
#include "platform/single_instance.h"

using namespace quorra;

namespace {

struct Running {
  QString title = "Veltrane Corporation: Tarvix 5.3  USB";
  std::vector<std::pair<int, QString>> handedOver;
  int raised = 0;
  bool hasDataBuffers = true;
  // The handlers capture this, so a Running has to stay where it was built. The server is declared
  // last: the fields its handlers use are built before it and destroyed after it.
  InstanceServer server{InstanceServer::Handlers{
      [this] { return title; }, [this](int code, const QString& path) { handedOver.emplace_back(code, path); },
      [this] { ++raised; }, [this] { return hasDataBuffers; }}};
};

QString TestName()
{
  // The process id keeps test runs that go on at the same time from meeting on one name.
  return QStringLiteral("quorra-test-%1").arg(QCoreApplication::applicationPid());
}

}  // namespace

TEST(SingleInstance, SecondStartReadsTitleHandsOverPathUnchangedAndRaises)
{
  quorra_test::EnsureCoreApp();
  Running running;
  ASSERT_TRUE(running.server.Listen(TestName()));

  std::optional<QString> title;
  bool open = false, print = false, raise = false, buffers = false;
  const QString path = "/data/Run 3/Mixed Case.ivs";
  quorra_test::RunBesideEventLoop([&] {
    title = QueryRunningTitle(TestName());
    open = SendHandOver(TestName(), kHandOverOpen, path);
    print = SendHandOver(TestName(), kHandOverPrint, path);
    raise = SendRaise(TestName(), InstanceRequest::Raise);
    buffers = SendRaise(TestName(), InstanceRequest::RaiseDataBuffers);
  });
  QCoreApplication::processEvents();  // the hand-overs run after their senders were answered

  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(*title, running.title);
  EXPECT_TRUE(open && print && raise && buffers);
  ASSERT_EQ(running.handedOver.size(), 2u);
  EXPECT_EQ(running.handedOver[0], std::make_pair(kHandOverOpen, path));  // not upper-cased
  EXPECT_EQ(running.handedOver[1], std::make_pair(kHandOverPrint, path));
  // Only the plain Raise request counts here. RaiseDataBuffers is answered by the hasDataBuffers
  // handler, so two successful raises leave the counter at 1.
  EXPECT_EQ(running.raised, 1);

  running.hasDataBuffers = false;
  // The same request now comes back false, so the result carries the running copy's answer and not
  // just that the request was delivered.
  quorra_test::RunBesideEventLoop([&] { buffers = SendRaise(TestName(), InstanceRequest::RaiseDataBuffers); });
  EXPECT_FALSE(buffers);
}

TEST(SingleInstance, NoRunningCopyAndStaleSocket)
{
  quorra_test::EnsureCoreApp();
  const QString name = TestName() + "-stale";
  EXPECT_FALSE(QueryRunningTitle(name, 300).has_value());
  EXPECT_FALSE(SendHandOver(name, kHandOverOpen, "/x.stp", 300));

  // A socket file left by a copy that died: the next copy takes the name over.
  {
    QLocalServer dead;
    dead.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(dead.listen(name));
    // The path is read while the server still listens, because close() gives up the name and
    // removes the socket file.
    const QString file = dead.fullServerName();
    dead.close();
    QFile stale(file);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));  // leave a plain file in its place
  }
  Running running;
  EXPECT_TRUE(running.server.Listen(name));

  // While a copy serves, a second one cannot take the name.
  Running second;
  EXPECT_FALSE(second.server.Listen(name));
}

TEST(SingleInstance, SocketIsReachableOnlyByItsUser)
{
  quorra_test::EnsureCoreApp();
  Running running;
  ASSERT_TRUE(running.server.Listen(TestName() + "-perm"));
  QLocalServer probe;
  QLocalSocket s;
  s.connectToServer(TestName() + "-perm");
  ASSERT_TRUE(s.waitForConnected(1000));
  // On the connected client the full server name is the path of the socket file, so its permission
  // bits can be read like those of a plain file.
  const QFileInfo info(s.fullServerName());
  EXPECT_FALSE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
      << std::hex << int(info.permissions());
}

TEST(DataFileKind, FirstMarkerAnywhereInThePathDecidesInAnyCase)
{
  struct Case {
    const char* path;
    DataFileKind kind;
  };
  // Image is what remains when no marker is found, and a marker needs its dot:
  // "/data/ivs/image.stp" and "ivs" both end up there.
  const Case cases[] = {
      {"/data/curve.ivs", DataFileKind::PointSpectroscopy},
      {"/data/CURVE.IVS", DataFileKind::PointSpectroscopy},
      {"/data/cell.Ech", DataFileKind::Electrochemistry},
      {"/data/rec.xt1", DataFileKind::PointRecording},
      {"/data/rec.XTS", DataFileKind::EcRecording},
      {"/data/runs.IVS/image.stp", DataFileKind::PointSpectroscopy},  // a folder name counts too
      {"/data/a.ech.stp", DataFileKind::Electrochemistry},
      {"/data/set.xts/rec.xt1", DataFileKind::PointRecording},        // ".XT1" is tested before ".XTS"
      {"/data/cell.ech/curve.Ivs", DataFileKind::PointSpectroscopy},  // ".IVS" before ".ECH"
      {"/data/ivs/image.stp", DataFileKind::Image},
      {"/data/image.STP", DataFileKind::Image},
      {"ivs", DataFileKind::Image},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyDataFile(c.path), c.kind) << c.path;
  // Compared with case, only the upper-case extensions count.
  EXPECT_EQ(ClassifyDataFile("/data/CURVE.IVS", Qt::CaseSensitive), DataFileKind::PointSpectroscopy);
  EXPECT_EQ(ClassifyDataFile("/data/curve.ivs", Qt::CaseSensitive), DataFileKind::Image);
  EXPECT_EQ(ClassifyDataFile("/data/rec.Xt1", Qt::CaseSensitive), DataFileKind::Image);
}
