// The field view in the window: F2 shows it in place of the screen and back,
// F3 steps through its quantities, F4 holds its colour bar's range, F9 hides
// its strip chart and shows it again. It is
// shown only over the graphics screen while no line is being typed (the
// setup pages, the questions and the Continue dialogue show the screen), and
// drawn at the window's own resolution whenever the screen or the view's
// choices changed: at every plot, whenever the menu writes, at each key.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/field_picture.hpp"
#include "platform/screen.hpp"

namespace flowsim {

class WindowFieldView {
 public:
  using Clock = std::chrono::steady_clock;

  WindowFieldView() = default;
  WindowFieldView(const WindowFieldView&) = delete;
  WindowFieldView& operator=(const WindowFieldView&) = delete;
  // The texture goes before the renderer it belongs to.
  void release();

  // Shown from the start (the command line asked for it).
  void show_from_start() { wanted_ = true; }

  // The machine's field view, taken at every look at the events.
  void attach(FieldPicture* view) { view_ = view; }
  // F2, F3, F4 and F9, when the program has a field view, and F1 over the
  // graphics screen; true when the key was the view's (the program never
  // sees it then).
  bool key(SDL_Keycode sym, Uint16 mod, const Screen& screen);
  // Z and the arrows while the view is shown (its zoom); true when taken.
  bool zoom_key(const std::string& key, const Screen& screen) {
    return shown(screen) && field_view_zoom_key(*view_, key);
  }
  // Whether F1 and ? open and close the list of keys now: over the graphics
  // screen while no line is typed, once the program has a field view.
  bool list_applies(const Screen& screen) const;
  void toggle_list() { list_open_ = !list_open_; }
  bool list_open() const { return list_open_; }
  // Hands the view what the screen tells (the cue of a wait, the list of
  // keys when it is open); true when that changed the picture.
  bool tell_screen_state(std::string cue, std::vector<KeyHelp> list);
  // The list of keys as a box, for the plot screen.
  Image list_picture(const std::vector<KeyHelp>& list, int scale) const {
    return view_ != nullptr ? view_->key_list_picture(list, scale) : Image{};
  }

  // Whether the field view stands for the screen now.
  bool shown(const Screen& screen) const;
  // It is shown and the screen changed since it was drawn.
  bool pending(const Screen& screen) const;
  // When it may next be drawn: at most every 50 ms, in at most a quarter of the time.
  Clock::time_point allowed_at() const;

  // Draws the view afresh when the screen changed (no sooner than allowed),
  // or at once when the user changed the view or the window's size, and
  // presents it; false when nothing new needed presenting.
  bool present(SDL_Renderer* renderer, const Screen& screen, Clock::time_point now);
  // Draws the picture last made over the whole output.
  void draw(SDL_Renderer* renderer) const;
  // Whether the last present showed it; forget() makes the next one show it again.
  bool on_screen() const { return on_screen_; }
  void forget() { on_screen_ = false; }

 private:
  bool wanted_ = false;             // F2 asked for it
  bool list_open_ = false;          // F1 or ? opened the list of keys
  FieldPicture* view_ = nullptr;    // the machine's field view, if any
  SDL_Texture* texture_ = nullptr;  // the picture at the window's size
  int width_ = 0, height_ = 0;      // of the texture
  bool drawn_ = false;
  std::uint64_t drawn_screen_ = 0;   // the screen's change count when drawn
  std::uint64_t drawn_choices_ = 0;  // the view's change count when drawn
  Clock::time_point last_{};         // when it was last drawn
  Clock::duration cost_{};           // how long the last drawing took
  bool on_screen_ = false;
};

}  // namespace flowsim
