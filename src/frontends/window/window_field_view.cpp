#include "frontends/window/window_field_view.hpp"

#include <algorithm>
#include <utility>

#include "platform/image.hpp"

namespace flowsim {
namespace {

// So that a run over a large grid stays quick with the view shown.
constexpr std::chrono::milliseconds kFieldInterval{50};

}  // namespace

void WindowFieldView::release() {
  if (texture_ != nullptr)
    SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

bool WindowFieldView::key(SDL_Keycode sym, Uint16 mod, const Screen& screen) {
  if (view_ == nullptr || (mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT | KMOD_GUI)) != 0)
    return false;
  switch (sym) {
    case SDLK_F1:
      if (!list_applies(screen))
        return false;
      toggle_list();
      return true;
    case SDLK_F2:
      wanted_ = !wanted_;
      return true;
    case SDLK_F3:
      view_->next_quantity();
      return true;
    case SDLK_F4:
      view_->toggle_hold();
      return true;
    case SDLK_F9:
      view_->toggle_chart();
      return true;
    default:
      return false;
  }
}

bool WindowFieldView::list_applies(const Screen& screen) const {
  return view_ != nullptr && screen.mode() == ScreenMode::kGraphics && !screen.cursor_visible();
}

bool WindowFieldView::tell_screen_state(std::string cue, std::vector<KeyHelp> list) {
  if (view_ == nullptr)
    return false;
  const std::uint64_t before = view_->change_count();
  view_->show_screen_state(std::move(cue), std::move(list));
  return view_->change_count() != before;
}

bool WindowFieldView::shown(const Screen& screen) const {
  return wanted_ && view_ != nullptr && view_->ready() && screen.mode() == ScreenMode::kGraphics &&
         !screen.cursor_visible();
}

bool WindowFieldView::pending(const Screen& screen) const {
  return shown(screen) && drawn_ && drawn_screen_ != screen.change_count();
}

WindowFieldView::Clock::time_point WindowFieldView::allowed_at() const {
  return last_ + std::max<Clock::duration>(kFieldInterval, 4 * cost_);
}

bool WindowFieldView::present(SDL_Renderer* renderer, const Screen& screen, Clock::time_point now) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  w = std::max(w, 1);
  h = std::max(h, 1);
  const bool resized = w != width_ || h != height_;
  const bool urgent = !drawn_ || resized || drawn_choices_ != view_->change_count();
  const bool stale = urgent || drawn_screen_ != screen.change_count();
  if (stale && (urgent || now >= allowed_at())) {
    if (resized || texture_ == nullptr) {
      release();
      texture_ =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, w, h);
      width_ = w;
      height_ = h;
    }
    const auto start = Clock::now();
    const Image image = view_->picture(w, h);
    if (texture_ != nullptr)
      SDL_UpdateTexture(texture_, nullptr, image.rgb.data(), image.width * 3);
    last_ = Clock::now();
    cost_ = last_ - start;
    drawn_ = true;
    drawn_screen_ = screen.change_count();
    drawn_choices_ = view_->change_count();
  } else if (on_screen_) {
    return false;  // nothing new to show yet
  }
  draw(renderer);
  SDL_RenderPresent(renderer);
  on_screen_ = true;
  return true;
}

void WindowFieldView::draw(SDL_Renderer* renderer) const {
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (texture_ != nullptr)
    SDL_RenderCopy(renderer, texture_, nullptr, nullptr);
}

}  // namespace flowsim
