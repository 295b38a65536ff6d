// The window toolkit: every operation the game asks of a window system, as one
// interface. Two bindings implement it: toolkit/qt (the real program) and
// toolkit/headless (tests). Game code sees only this header and form.h.
//
// What a binding must do, one duty a line (tests/toolkit's contract suite checks them):
// 1. Implement Platform: windows, boxes, modal loops, twips, colours, seed, defer, quit.
// 2. Deliver every click, mouse-down, key, close box and tick through tk::Lifecycle (form.h).
// 3. Size a window by tk::outer_pixels (binding_rules.h) from its outer size in twips.
// 4. Draw by toolkit/raster.h into an image kept while hidden (tk::RetainedSurface serves).
// 5. Keep what is printed on a window as tk::Prints, for readers.
// 6. Give the focus to a shown window's first button, and to a button shown where none has it.
// 7. Make keys vbKey codes and Shift bits; Return or Space presses the focused button, once.
// 8. Tell a picture area of keys and presses on it; draw its mark while focus_mark_shown().
// 9. Tick enabled timers every interval; enabling one starts a fresh interval.
// 10. Tell readers the names, parts, focus and announcements the game gives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tk {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Color, Color) = default;
};

// Colour from red, green and blue intensities 0..255 (clamped).
Color RGB(int red, int green, int blue);
// One of the sixteen console colours, 0..15; other numbers give black.
Color QBColor(int n);

enum class SysColor { window, button_face };
Color system_color(SysColor which);

struct Point {
  int x = 0, y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  friend constexpr bool operator==(Rect, Rect) = default;
};

// How the second corner of a line or box is given.
enum class Corner { absolute, relative };

// A face is named as the designer named it ("Impact", "ＭＳ Ｐゴシック",
// "ＭＳ ゴシック"); each binding resolves the name to an installed face.
// An empty face is the platform's default user-interface face.
struct Font {
  std::string face;
  double points = 9;
  bool bold = false;
  friend bool operator==(const Font&, const Font&) = default;
};

class Form;
class Window;

// Key codes of a key-down event. Return stands for the keypad's Enter too; a
// digit key of the main row or the keypad gives vbKey0 + its digit.
inline constexpr std::int16_t vbKeyReturn = 13;
inline constexpr std::int16_t vbKeySpace = 32;
inline constexpr std::int16_t vbKeyLeft = 37;
inline constexpr std::int16_t vbKeyUp = 38;
inline constexpr std::int16_t vbKeyRight = 39;
inline constexpr std::int16_t vbKeyDown = 40;
inline constexpr std::int16_t vbKey0 = 48;
// Bits of a key-down's or a mouse-down's Shift argument.
inline constexpr std::int16_t vbShiftMask = 1;
inline constexpr std::int16_t vbCtrlMask = 2;
inline constexpr std::int16_t vbAltMask = 4;
// A key-down handler; keys held down repeat, except Return and Space, which
// act once a press as they do on a button.
using KeyDown = std::function<void(std::int16_t KeyCode, std::int16_t Shift)>;

// What a screen reader is told beyond what the control shows; an
// announcement is words said of the window, with nothing shown.
enum class Told { name, selection, focus, announcement };

// Something that can be drawn on with retained drawing: a picture area or the
// client area of a window. Corners are inclusive; coordinates are pixels of the
// drawing area (inside any border).
class Surface {
 public:
  virtual ~Surface() = default;

  virtual void clear() = 0;  // to the background colour; forgets printed text
  void line(Point a, Point b, Color c, Corner second = Corner::absolute);
  void box(Point a, Point b, Color c, Corner second = Corner::absolute);
  void fill_box(Point a, Point b, Color c, Corner second = Corner::absolute);

  void set_current(int x, int y) { current_ = {x, y}; }
  Point current() const { return current_; }
  void set_font_size(double points) { font_.points = points; }
  void set_bold(bool bold) { font_.bold = bold; }
  void set_fore_color(Color c) { fore_ = c; }
  void set_font(const Font& f) { font_ = f; }
  const Font& font() const { return font_; }
  Color fore_color() const { return fore_; }
  // Text with its top-left corner at the current position, no background.
  void print(const std::string& text) { draw_text(current_, text, font_, fore_); }

  virtual Color background() const = 0;
  virtual int draw_width() const = 0;
  virtual int draw_height() const = 0;

 protected:
  // Corners absolute, inclusive, in any order.
  virtual void draw_line(Point a, Point b, Color c) = 0;
  virtual void draw_box(Point a, Point b, Color c) = 0;
  virtual void draw_fill(Point a, Point b, Color c) = 0;
  virtual void draw_text(Point top_left, const std::string& text, const Font& font, Color c) = 0;

 private:
  Point current_;
  Font font_;
  Color fore_;
};

class Control {
 public:
  explicit Control(std::string name) : name_(std::move(name)) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }
  virtual void move(int left, int top) = 0;  // keeps the size
  virtual void move(int left, int top, int width, int height) = 0;
  virtual Rect geometry() const = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool visible() const = 0;
  // Gives the control the keyboard focus of its window (at once if the
  // window is active, else when it is next activated). A picture area takes
  // the focus from then on, by Tab and by clicks too.
  virtual void set_focus() = 0;
  virtual bool has_focus() const = 0;

  // The name a screen reader gives the control; empty: its caption, if any.
  void set_accessible_name(const std::string& name);
  const std::string& accessible_name() const { return accessible_name_; }

 protected:
  // A binding tells readers here; part -1 is the control itself.
  virtual void accessible_changed(int /*part*/, Told /*what*/) {}

 private:
  std::string name_;
  std::string accessible_name_;
};

// Text broken at CR and wrapped at the label's width.
class Label : public Control {
 public:
  using Control::Control;
  virtual void set_caption(const std::string& text) = 0;
  virtual std::string caption() const = 0;
  virtual void set_fore_color(Color c) = 0;
  virtual Color fore_color() const = 0;
  virtual void set_font(const Font& f) = 0;
  virtual Font font() const = 0;
  // A single-line border and an opaque button-face background; otherwise
  // the label is transparent and borderless.
  virtual void set_boxed(bool boxed) = 0;
  std::function<void()> on_click;
};

// "&" in a caption marks the next letter as the keyboard mnemonic.
class Button : public Control {
 public:
  using Control::Control;
  virtual void set_caption(const std::string& text) = 0;
  virtual std::string caption() const = 0;
  virtual void set_font(const Font& f) = 0;  // empty face: the window's default
  virtual Font font() const = 0;
  std::function<void()> on_click;
};

enum class Border { none, flat, sunken };  // 0, 1 and 2 pixels wide
inline int border_width(Border b) { return b == Border::none ? 0 : b == Border::flat ? 1 : 2; }

// A picture area: a control with a drawing area inside its border.
class Picture : public Control, public Surface {
 public:
  using Control::Control;
  virtual void set_border(Border b) = 0;
  virtual void set_background(Color c) = 0;
  // A named image of the program's own ("heroine", "boss"), shown at the
  // top left of the drawing area.
  virtual void set_image(const std::string& name) = 0;
  virtual std::string image() const = 0;
  // Button and shift are not interpreted; x and y are pixels of the drawing
  // area, unrounded.
  std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> on_mouse_down;
  // Keys while the picture area has the focus.
  KeyDown on_key_down;

  // A mark of the keyboard focus, drawn by the binding over the retained
  // image and never into it, shown only while the picture area has the focus
  // and is played with keys: from a key on it (not one with Alt or Ctrl, as a
  // mnemonic is) until a mouse press on it or the mark is taken away (an
  // empty rectangle). The focus arriving is no key on it. A player who paints
  // with the mouse never sees it. An empty rectangle: no mark. `part` is the
  // part it is on, for readers.
  void set_focus_mark(Rect r, int part = -1);
  Rect focus_mark() const { return focus_mark_; }
  int focus_part() const { return focus_part_; }
  bool focus_mark_shown() const;  // whether the binding draws it now

  // What the drawing shows, for screen readers: a table of cells row by row,
  // `columns` to a row, or a list of items of which one is selected.
  enum class Parts { none, table, list };
  void set_parts(Parts kind, int columns, std::vector<std::string> names);
  void set_part_name(int index, const std::string& name);  // told if it changed
  void select_part(int index);                             // list items; told
  Parts parts() const { return parts_; }
  int part_columns() const { return part_columns_; }
  const std::vector<std::string>& part_names() const { return part_names_; }
  int selected_part() const { return selected_part_; }

 protected:
  // The binding reports the player's input on the area: a key it has a code
  // for, with its Shift bits, and a mouse press.
  void key_pressed(std::int16_t shift);
  void mouse_pressed();
  // The mark moved, or whether it shows may have changed.
  virtual void focus_mark_changed() {}

 private:
  void set_keyed(bool keyed);
  Rect focus_mark_;
  int focus_part_ = -1;
  bool keyed_ = false;  // played with keys since the last mouse press or mark taken away
  Parts parts_ = Parts::none;
  int part_columns_ = 0;
  std::vector<std::string> part_names_;
  int selected_part_ = -1;
};

// While enabled it ticks every interval; enabling it starts a fresh interval.
// A disabled timer never ticks.
class Timer {
 public:
  explicit Timer(std::string name) : name_(std::move(name)) {}
  virtual ~Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  const std::string& name() const { return name_; }
  virtual void set_interval(int ms) = 0;
  virtual int interval() const = 0;
  virtual void set_enabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  std::function<void()> on_tick;

 private:
  friend class Lifecycle;
  std::string name_;
  bool in_tick_ = false;
};

enum class Frame { single, dialog };  // single has a minimize box, dialog none
enum class StartPos { owner_centre, screen_centre };

// What a window is given at design time.
struct WindowDesign {
  std::string caption = "Pennavel";
  Frame frame = Frame::single;
  bool taskbar = true;
  StartPos start = StartPos::owner_centre;
  Color background{240, 240, 240};
  std::string icon = "icon";
  Font font;  // for text printed on the window and its default for controls
};

class Window : public Surface {
 public:
  virtual ~Window() = default;
  virtual Label& add_label(const std::string& name) = 0;
  virtual Button& add_button(const std::string& name) = 0;
  virtual Picture& add_picture(const std::string& name) = 0;
  virtual Timer& add_timer(const std::string& name) = 0;
  virtual std::vector<Control*> controls() const = 0;
  virtual std::vector<Timer*> timers() const = 0;

  virtual const WindowDesign& design() const = 0;
  // Outer size, frame and caption bar included, in twips.
  virtual void set_outer_size_twips(int width, int height) = 0;
  virtual void set_caption(const std::string& text) = 0;
  virtual std::string caption() const = 0;

  // For the form lifecycle only: game code shows and unloads forms.
  virtual void show(bool modal, Window* owner) = 0;  // shows, or raises if shown
  virtual void hide() = 0;
  virtual bool shown() const = 0;

  std::function<void()> on_click;  // a click on the window's own background
  // Keys that reach the window: no control of it has the focus.
  KeyDown on_key_down;
  Form* form = nullptr;  // set by the owning form

  // Which window this is, for screen readers; the caption stays as it is.
  // Readers are told a single frame's window is a frame, a dialog frame's a
  // dialog, and read what is printed on it, in printed order.
  void set_accessible_name(const std::string& name);
  const std::string& accessible_name() const { return accessible_name_; }
  // What readers say of the window when it appears, after its name: what it
  // shows in words. Set before it is shown; empty: its labels, as readers find them.
  void set_accessible_description(const std::string& text);
  const std::string& accessible_description() const { return accessible_description_; }
  // Words said to readers now, as they say what has the focus in the window
  // (the window itself if nothing has): a pick, a paint, the time left.
  // Nothing is shown and nothing keeps them.
  void announce(const std::string& text) { announced(text); }

 protected:
  virtual void accessible_name_changed() {}
  virtual void accessible_description_changed() {}
  virtual void announced(const std::string& /*text*/) {}

 private:
  std::string accessible_name_;
  std::string accessible_description_;
};

enum class Buttons { ok, yes_no };
inline constexpr int vbOK = 1;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// What a binding provides. Bindings call back into the game only through the
// events in form.h, never by calling handlers themselves.
class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::unique_ptr<Window> create_window(const WindowDesign& design) = 0;
  // Modal box with no icon; runs the event loop until answered and returns
  // vbOK, vbYes or vbNo. A Yes/No box closed without an answer says No.
  virtual int message_box(const std::string& text, const std::string& title, Buttons buttons,
                          Window* owner) = 0;
  // Runs the event loop until done() holds; the window is already shown.
  virtual void run_modal(Window& window, const std::function<bool()>& done) = 0;
  virtual double twips_per_pixel_x() const = 0;
  virtual double twips_per_pixel_y() const = 0;
  virtual Color system_color(SysColor which) const = 0;
  // A value read from the platform's clock, for seeding.
  virtual std::uint64_t clock_seed() = 0;
  // Runs fn from the event loop itself, outside every handler.
  virtual void defer(std::function<void()> fn) = 0;
  // Ends the event loop: the program is over.
  virtual void quit() = 0;
};

Platform& platform();
void set_platform(Platform* p);  // the binding installs itself; nullptr to remove

// Twips per pixel of the screen, as the platform reports them.
double twips_per_pixel_x();
double twips_per_pixel_y();

// Uniform draws on [0, 1), never 1.
void randomize();  // seeds from the platform's clock
void randomize(std::uint64_t seed);
double rnd();

}  // namespace tk
