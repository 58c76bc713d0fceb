#include "frontends/window/window_front_end.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "frontends/front_end_support.hpp"
#include "frontends/window/square_wave.hpp"
#include "frontends/window/window_field_view.hpp"
#include "frontends/window/window_keys.hpp"

namespace flowsim {
namespace {

using std::chrono::milliseconds;

constexpr int kScreenW = Screen::kWidth;
constexpr int kScreenH = Screen::kHeight;
constexpr int kMonitorH = kScreenW * 3 / 4;  // 480: the 4:3 picture's height at 640 across
constexpr int kDefaultScale = 2;
// At most about 60 presents a second.
constexpr milliseconds kPresentInterval{16};
constexpr int kAudioRate = 44100;
constexpr std::int16_t kAudioAmplitude = 4000;  // square waves are loud; about an eighth of full

std::string sdl_error(const std::string& what) {
  return what + ": " + SDL_GetError();
}

}  // namespace

struct WindowFrontEnd::Impl {
  bool monitor_4_3 = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* screen_texture = nullptr;   // 640x350, the screen as rendered
  SDL_Texture* stretch_texture = nullptr;  // the screen at an integer scale, to be stretched to 4:3
  int stretch_scale = 0;
  SDL_AudioDeviceID audio = 0;
  PresentPacer pacer{kPresentInterval};
  SteadyClock::time_point last_pump{};
  RunTypeahead typeahead;  // keys typed while the run computes
  bool running = false;    // the run goes on: from a read that does not wait to the next wait
  std::uint64_t presents = 0;
  bool fullscreen = false;
  WindowFieldView field;  // the field view shown in place of the screen

  ~Impl() {
    field.release();
    if (audio != 0)
      SDL_CloseAudioDevice(audio);
    if (stretch_texture != nullptr)
      SDL_DestroyTexture(stretch_texture);
    if (screen_texture != nullptr)
      SDL_DestroyTexture(screen_texture);
    if (renderer != nullptr)
      SDL_DestroyRenderer(renderer);
    if (window != nullptr)
      SDL_DestroyWindow(window);
    SDL_Quit();
    stop_signal::uninstall();
  }

  int picture_height() const { return monitor_4_3 ? kMonitorH : kScreenH; }

  void open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
      return;  // no sound card: the tunes take their time in silence
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    SDL_PauseAudioDevice(audio, 0);
  }

  void handle(Machine& machine, const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        throw ProgramExit{0, ""};
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED) {
          pacer.invalidate();
          field.forget();
        }
        break;
      case SDL_KEYDOWN: {
        const SDL_Keysym& k = event.key.keysym;
        // Alt+Enter switches between the window and the full screen; the
        // program never sees it.
        if ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT) != 0) {
          if (event.key.repeat == 0) {
            fullscreen = !fullscreen;
            SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            pacer.invalidate();
          }
          break;
        }
        if (field.key(k.sym, k.mod)) {
          pacer.invalidate();
          break;
        }
        typeahead.typed(machine.keyboard, key_for_keydown(k.sym, k.mod), running);
        break;
      }
      case SDL_TEXTINPUT:
        for (std::string& key : keys_for_text(event.text.text))
          typeahead.typed(machine.keyboard, std::move(key), running);
        break;
      default:
        break;
    }
  }

  void pump(Machine& machine) {
    field.attach(machine.field_view);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
      handle(machine, event);
    last_pump = SteadyClock::now();
    stop_signal::act_on_pending();
  }

  static bool cursor_on(const Screen& screen, SteadyClock::time_point now) {
    return screen.cursor_visible() && cursor_blink_on(now);
  }

  // Where the picture goes in the window's output: the largest integer scale
  // that fits, centred on black; a window smaller than the picture gets it
  // shrunk to fit, proportions kept.
  SDL_Rect placement(int out_w, int out_h) const {
    const int h = picture_height();
    const int k = std::min(out_w / kScreenW, out_h / h);
    if (k >= 1)
      return {(out_w - kScreenW * k) / 2, (out_h - h * k) / 2, kScreenW * k, h * k};
    if (static_cast<long>(out_w) * h <= static_cast<long>(out_h) * kScreenW) {
      const int fit_h = static_cast<int>(static_cast<long>(out_w) * h / kScreenW);
      return {0, (out_h - fit_h) / 2, out_w, fit_h};
    }
    const int fit_w = static_cast<int>(static_cast<long>(out_h) * kScreenW / h);
    return {(out_w - fit_w) / 2, 0, fit_w, out_h};
  }

  // For the 4:3 look the screen is first scaled up by whole pixels, then
  // stretched vertically with smoothing, so that the 350 lines spread evenly
  // over the taller picture and the columns stay sharp.
  SDL_Texture* stretched_source(int scale) {
    if (SDL_RenderTargetSupported(renderer) != SDL_TRUE)
      return screen_texture;
    if (stretch_texture == nullptr || stretch_scale != scale) {
      if (stretch_texture != nullptr)
        SDL_DestroyTexture(stretch_texture);
      stretch_texture =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                            kScreenW * scale, kScreenH * scale);
      stretch_scale = scale;
      if (stretch_texture == nullptr)
        return screen_texture;
      SDL_SetTextureScaleMode(stretch_texture, SDL_ScaleModeLinear);
    }
    SDL_SetRenderTarget(renderer, stretch_texture);
    SDL_RenderCopy(renderer, screen_texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    return stretch_texture;
  }

  void draw() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect dst = placement(out_w, out_h);
    SDL_Texture* source = screen_texture;
    if (monitor_4_3)
      source = stretched_source(std::max(1, dst.w / kScreenW));
    SDL_RenderCopy(renderer, source, nullptr, &dst);
  }

  void present(const Screen& screen, SteadyClock::time_point now) {
    if (field.shown(screen)) {
      if (field.present(renderer, screen, now))
        ++presents;
      // The screen counts as shown while the field view stands for it.
      pacer.presented(screen.change_count(), false, now);
      return;
    }
    field.forget();
    const bool cursor = cursor_on(screen, now);
    const Image image = render(screen, cursor);
    SDL_UpdateTexture(screen_texture, nullptr, image.rgb.data(), image.width * 3);
    draw();
    SDL_RenderPresent(renderer);
    pacer.presented(screen.change_count(), cursor, now);
    ++presents;
  }

  void present_if_due(const Screen& screen, SteadyClock::time_point now) {
    if (pacer.due(screen.change_count(), cursor_on(screen, now), now) ||
        (field.pending(screen) && now >= field.allowed_at()))
      present(screen, now);
  }

  // Takes events and presents the screen until the deadline, or until a key
  // is in the buffer when `until_key`; sleeps in the event wait meanwhile.
  void idle_until(Machine& machine, SteadyClock::time_point deadline, bool until_key) {
    for (;;) {
      pump(machine);
      const auto now = SteadyClock::now();
      present_if_due(machine.screen, now);
      if ((until_key && !machine.keyboard.empty()) || now >= deadline)
        return;
      milliseconds timeout = std::chrono::ceil<milliseconds>(deadline - now);
      if (machine.screen.cursor_visible())
        timeout = std::min(timeout, until_blink_turns(now));
      if (pacer.stale(machine.screen.change_count(), cursor_on(machine.screen, now)))
        timeout = std::min(timeout, pacer.until_allowed(now));
      if (field.pending(machine.screen))
        timeout = std::min(timeout, std::chrono::ceil<milliseconds>(field.allowed_at() - now));
      timeout = std::max(timeout, milliseconds(1));
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout.count())) != 0)
        handle(machine, event);
    }
  }
};

WindowFrontEnd::WindowFrontEnd(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
  Impl& w = *impl_;
  w.monitor_4_3 = options.monitor_4_3;
  if (options.field_view)
    w.field.show_from_start();
  // Signals are the program's to handle (it ends at its next key read), and a
  // simulation left running should not keep the screen saver away.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  stop_signal::install();
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    throw FrontEndUnavailable(sdl_error("cannot open a window"));
  // Without a display SDL falls back on drivers that show nothing; a window
  // nobody can see is no window, unless the user asked for that driver.
  const std::string driver = SDL_GetCurrentVideoDriver();
  const char* named = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && (named == nullptr || driver != named))
    throw FrontEndUnavailable("cannot open a window: no display was found");

  int scale = options.scale;
  if (scale <= 0) {
    scale = kDefaultScale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      while (scale > 1 && (kScreenW * scale > usable.w || w.picture_height() * scale > usable.h))
        --scale;
    }
  }
  w.window = SDL_CreateWindow("flowsim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              kScreenW * scale, w.picture_height() * scale, SDL_WINDOW_RESIZABLE);
  if (w.window == nullptr)
    throw FrontEndUnavailable(sdl_error("cannot open a window"));
  // No vertical sync: a present must never hold up the solver.
  w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  if (w.renderer == nullptr)
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (w.renderer == nullptr)
    throw FrontEndUnavailable(sdl_error("cannot draw in the window"));
  w.screen_texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB24,
                                       SDL_TEXTUREACCESS_STREAMING, kScreenW, kScreenH);
  if (w.screen_texture == nullptr)
    throw FrontEndUnavailable(sdl_error("cannot draw in the window"));
  SDL_SetTextureScaleMode(w.screen_texture, SDL_ScaleModeNearest);
  SDL_StartTextInput();
  w.open_audio();
}

WindowFrontEnd::~WindowFrontEnd() = default;

void WindowFrontEnd::poll(Machine& machine) {
  interactive::poll(*impl_, machine);
}

void WindowFrontEnd::wait(Machine& machine) {
  interactive::wait(*impl_, machine);
}

void WindowFrontEnd::pause(Machine& machine, std::chrono::milliseconds length) {
  interactive::pause(*impl_, machine, length);
}

void WindowFrontEnd::play(Machine& machine, const std::vector<ToneNote>& notes) {
  Impl& w = *impl_;
  if (w.audio != 0) {
    const std::vector<std::int16_t> samples = square_wave(notes, kAudioRate, kAudioAmplitude);
    SDL_QueueAudio(w.audio, samples.data(),
                   static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
  }
  w.idle_until(machine, SteadyClock::now() + tune_length(notes), false);
  if (w.audio == 0)
    return;
  // The sound card may lag behind the clock; let it catch up to within a
  // short while, so that a tune played over and over does not pile up.
  constexpr Uint32 kSlack = kAudioRate / 20 * sizeof(std::int16_t);  // 50 ms of sound
  const auto give_up = SteadyClock::now() + std::chrono::seconds(1);
  while (SDL_GetQueuedAudioSize(w.audio) > kSlack && SteadyClock::now() < give_up)
    w.idle_until(machine, SteadyClock::now() + milliseconds(5), false);
}

void WindowFrontEnd::present(Machine& machine) {
  impl_->present(machine.screen, SteadyClock::now());
}

Image WindowFrontEnd::read_back() {
  Impl& w = *impl_;
  if (w.field.on_screen())
    w.field.draw(w.renderer);
  else
    w.draw();
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h);
  Image image{out_w, out_h, {}};
  image.rgb.resize(static_cast<std::size_t>(out_w) * out_h * 3);
  SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_RGB24, image.rgb.data(), out_w * 3);
  return image;
}

std::uint64_t WindowFrontEnd::presents() const {
  return impl_->presents;
}

bool WindowFrontEnd::audible() const {
  return impl_->audio != 0;
}

}  // namespace flowsim
