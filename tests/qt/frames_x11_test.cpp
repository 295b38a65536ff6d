// The frame each kind of window asks an X window manager for, and what the
// window does when the manager minimizes, maximizes or fills the screen with
// it anyway. Runs the Qt binding on a private Xvfb under the manager named on
// the command line (--wm=openbox), which it starts itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/qt_modal.h"
#include "tests/support/x/session.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_message_box.h"
#include "toolkit/qt/qt_readback.h"

// After Qt's headers: Xlib defines Bool, Status and None as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/x/x_connection.h"

namespace {

std::string manager;  // from --wm=

// Motif hint bits (functions, decorations).
constexpr long mwm_func_minimize = 1L << 3, mwm_func_maximize = 1L << 4;
constexpr long mwm_decor_minimize = 1L << 5, mwm_decor_maximize = 1L << 6;

// The manager's view of one client window, through a connection of our own.
class XView : public XConnection {
 public:
  XView() : XConnection(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") {}

  std::vector<std::string> atoms(::Window w, const char* property) {
    std::vector<std::string> names;
    for (const unsigned long a : cardinals(w, atom(property), XA_ATOM)) {
      char* name = XGetAtomName(dpy(), static_cast<Atom>(a));
      if (name) names.emplace_back(name);
      XFree(name);
    }
    return names;
  }
  bool has(::Window w, const char* property, const std::string& atom) {
    const auto names = atoms(w, property);
    return std::find(names.begin(), names.end(), atom) != names.end();
  }
  std::vector<long> values(::Window w, const char* property, Atom type = AnyPropertyType) {
    const std::vector<unsigned long> v = cardinals(w, atom(property), type);
    return {v.begin(), v.end()};
  }
  bool viewable(::Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy(), w, &a) && a.map_state == IsViewable;
  }
  void iconify(::Window w) {
    XIconifyWindow(dpy(), w, DefaultScreen(dpy()));
    XFlush(dpy());
  }
  // What a pager or a key binding sends: add these states.
  void add_states(::Window w, const char* first, const char* second = nullptr) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("_NET_WM_STATE");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(atom(first));
    e.xclient.data.l[2] = second ? static_cast<long>(atom(second)) : 0;
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(dpy(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy());
  }
};

// Runs Qt's events until `done` holds or the deadline passes.
bool settle(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

struct Kind {
  std::string name;
  bool minimize_box;
  bool taskbar;
};

// Every check of one window, once its manager has framed it.
void check_window(QWidget& top, const Kind& kind) {
  SCOPED_TRACE(kind.name + " under " + manager);
  XView x;
  const ::Window id = top.winId();
  ASSERT_TRUE(settle([&] { return !x.values(id, "_NET_FRAME_EXTENTS").empty(); }, 15000))
      << "the manager never framed the window";
  settle([&] { return !x.atoms(id, "_NET_WM_ALLOWED_ACTIONS").empty(); }, 5000);

  // What the window asks for.
  const std::vector<long> mwm = x.values(id, "_MOTIF_WM_HINTS");
  ASSERT_GE(mwm.size(), 3u);
  EXPECT_EQ((mwm[1] & mwm_func_minimize) != 0, kind.minimize_box);
  EXPECT_EQ((mwm[2] & mwm_decor_minimize) != 0, kind.minimize_box);
  EXPECT_EQ(mwm[1] & mwm_func_maximize, 0);
  EXPECT_EQ(mwm[2] & mwm_decor_maximize, 0);
  EXPECT_EQ(x.has(id, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"), !kind.taskbar);
  EXPECT_EQ(x.has(id, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER"), !kind.taskbar);

  // What the manager grants. Openbox lets every window be minimized, whatever
  // its hints say; the window then puts itself back (below).
  const bool may_minimize = kind.minimize_box || manager == "openbox";
  EXPECT_EQ(x.has(id, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MINIMIZE"), may_minimize);
  EXPECT_FALSE(x.has(id, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_FALSE(x.has(id, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_VERT"));
  EXPECT_FALSE(x.has(id, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE"));

  // Maximized or full screen at a manager's word, it goes back to its size:
  // the one it fixed once it knew its frame.
  settle([&] { return top.frameGeometry().size() != top.size(); }, 5000);
  settle([] { return false; }, 200);
  const QSize size = top.size();
  const auto normal = [&] {
    return top.size() == size && !x.has(id, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN") &&
           !x.has(id, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT");
  };
  for (const auto& [first, second] :
       {std::pair{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"},
        std::pair{"_NET_WM_STATE_FULLSCREEN", static_cast<const char*>(nullptr)}}) {
    x.add_states(id, first, second);
    settle([&] { return !normal(); }, 1500);  // a manager that refuses never changes it
    EXPECT_TRUE(settle(normal, 10000))
        << first << ": now " << top.width() << "x" << top.height() << ", states "
        << testing::PrintToString(x.atoms(id, "_NET_WM_STATE")) << ", Qt's " << top.windowState();
  }

  // Minimized, a window with no minimize box comes back.
  if (!kind.minimize_box) {
    x.iconify(id);
    settle([&] { return !x.viewable(id); }, 1500);
    EXPECT_TRUE(settle([&] { return x.viewable(id); }, 10000)) << "stays minimized";
  }
}

TEST(Frames, every_window_kind_asks_for_its_frame_and_keeps_it) {
  qtk::Binding binding;
  tk::WindowDesign board_design;  // a single frame with a minimize box, in the taskbar
  tk::WindowDesign dialog_design;
  dialog_design.frame = tk::Frame::dialog;
  dialog_design.taskbar = false;
  tk::WindowDesign title_design = dialog_design;
  title_design.start = tk::StartPos::screen_centre;

  const auto title = binding.create_window(title_design);
  title->set_outer_size_twips(400 * 15, 300 * 15);
  title->show(false, nullptr);
  check_window(*qtk::readback::widget(*title), {"title", false, false});
  title->hide();

  const auto board = binding.create_window(board_design);
  board->set_outer_size_twips(300 * 15, 300 * 15);
  board->show(false, nullptr);
  check_window(*qtk::readback::widget(*board), {"board", true, true});

  // The results and the dialogue windows: modal over the board.
  const auto scene = binding.create_window(dialog_design);
  scene->set_outer_size_twips(300 * 15, 192 * 15);
  scene->show(true, board.get());
  check_window(*qtk::readback::widget(*scene), {"modal window", false, false});
  scene->hide();

  bool checked = false;
  support::ModalPoller poller(support::message_boxes([&](QMessageBox& box) {
    if (checked) return;
    checked = true;
    check_window(box, {"message box", false, false});
    box.button(QMessageBox::Ok)->click();
  }));
  poller.start();
  qtk::message_box("親方のせりふ", "title", tk::Buttons::ok, qtk::readback::widget(*board));
  EXPECT_TRUE(checked);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  manager = option_value(argc, argv, "--wm=");
  if (manager.empty() || !in_path(manager) || !in_path("Xvfb")) {
    std::fprintf(stderr, "needs Xvfb and a window manager (--wm=NAME, installed)\n");
    return 77;
  }
  const auto display = start_game_display();
  if (!display) return 77;
  const auto wm = start_child({manager}, "/tmp/wm-" + manager + ".log");
  if (!XView().manager_frames_new_windows(15000)) {
    std::fprintf(stderr, "%s did not start\n", manager.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  qtk::prepare_application(app);
  return RUN_ALL_TESTS();
}
