// Makes the game's synthesised sounds from nothing but arithmetic, so they can be made again
// here: the button click, the looping background music, the jingles and the cars' and the city's
// sounds. The passengers' spoken hail is make_sounds.sh's (a speech synthesiser). Run
// tools/make_sounds.sh; the output is the same on every run.
//
//   click.wav        a short soft tick for buttons
//   music.ogg        32 bars of light driving music that loop without a seam
//   level_complete.wav  a bright rising arpeggio for a completed level
//   level_fail.wav      three falling steps and a drooping low note for a failed one
//   reward.wav          a short bright chime for a daily reward
//   engine.wav       a car engine's idle note, a loop without a seam (the car raises its pitch)
//   squeal.wav       tyres sliding on tarmac, a loop
//   bump.wav         a dull thud of a light knock
//   crash.wav        a hard crash: a thump, crumpling metal and a little glass
//   horn.wav         a two-tone car horn
//   city.ogg         a street's hum: far traffic, a distant horn, birds; a loop without a seam
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;

// Noise from a fixed seed: the files do not change from one run to the next.
struct Noise {
  uint32_t state = 0x1234567u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
  }
};

void normalise(std::vector<double>& s, double peak) {
  double m = 0;
  for (double v : s) m = std::max(m, std::abs(v));
  if (m > 0)
    for (double& v : s) v *= peak / m;
}

bool writeWav(const std::filesystem::path& file, const std::vector<double>& mono) {
  FILE* f = std::fopen(file.string().c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const uint32_t bytes = uint32_t(mono.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  for (double v : mono) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
  return std::fclose(f) == 0;
}

bool writeOgg(const std::filesystem::path& file, const std::vector<double>& left,
              const std::vector<double>& right, float quality) {
  FILE* f = std::fopen(file.string().c_str(), "wb");
  if (!f) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, quality) != 0) return false;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "taxi tools/make_sounds");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 20240101);  // a fixed serial keeps the file the same run after run
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page)) {
    std::fwrite(page.header, 1, size_t(page.header_len), f);
    std::fwrite(page.body, 1, size_t(page.body_len), f);
  }
  const std::size_t total = left.size();
  std::size_t at = 0;
  bool eos = false;
  while (!eos) {
    const std::size_t n = std::min<std::size_t>(1024, total - at);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (std::size_t i = 0; i < n; ++i) {
        buf[0][i] = float(left[at + i]);
        buf[1][i] = float(right[at + i]);
      }
      vorbis_analysis_wrote(&vd, int(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page)) {
          std::fwrite(page.header, 1, size_t(page.header_len), f);
          std::fwrite(page.body, 1, size_t(page.body_len), f);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return std::fclose(f) == 0;
}

// ---------------------------------------------------------------- the click

std::vector<double> click() {
  const int n = kRate * 60 / 1000;
  std::vector<double> s(std::size_t(n), 0.0);
  Noise noise;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double body = std::sin(2 * kPi * 1750 * t) * std::exp(-t * 90);
    const double tick = noise.next() * std::exp(-t * 900) * 0.5;
    const double attack = std::min(1.0, t * kRate / 24.0);  // no pop at the very start
    s[std::size_t(i)] = (body + tick) * attack;
  }
  normalise(s, 0.7);
  return s;
}

// ---------------------------------------------------------------- the music

struct Track {
  std::vector<double> left, right;
};

// Adds a voice at `start` seconds; what runs past the end wraps to the start, so the loop has no
// seam (the tail of the last bar sounds under the first).
template <class Voice>
void addNote(Track& track, double start, double seconds, double pan, Voice voice) {
  const std::size_t total = track.left.size();
  const long first = std::lround(start * kRate);
  const long n = std::lround(seconds * kRate);
  for (long i = 0; i < n; ++i) {
    const double v = voice(double(i) / kRate);
    const std::size_t at = std::size_t((first + i) % long(total));
    track.left[at] += v * (1 - pan);
    track.right[at] += v * (1 + pan);
  }
}

double midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

Track music() {
  constexpr double bpm = 112, beat = 60 / bpm, bar = 4 * beat;
  constexpr int bars = 32;
  Track t;
  const std::size_t total = std::size_t(std::lround(bars * bar * kRate));
  t.left.assign(total, 0.0);
  t.right.assign(total, 0.0);
  Noise noise;

  // C, G, A minor, F: one chord a bar, roots for the bass, triads for the pad.
  const int roots[4] = {48, 43, 45, 41};
  const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69}};
  // A pentatonic tune, one phrase a bar over the four chords, in eighths (-1 rests).
  const int tune[4][8] = {{72, -1, 74, 76, -1, 79, 76, 74},
                          {74, -1, 71, 74, -1, 79, 74, -1},
                          {76, -1, 72, 76, 81, -1, 79, 76},
                          {77, -1, 76, 72, -1, 74, 72, -1}};

  for (int b = 0; b < bars; ++b) {
    const int c = b % 4;
    const double at = b * bar;
    const bool intro = b < 4, breakdown = b >= 16 && b < 20;

    // Pad: three soft detuned tones with a slow swell.
    for (int n : chords[c])
      for (double detune : {-0.08, 0.08})
        addNote(t, at, bar + 0.3, detune * 4, [&, n, detune](double s) {
          const double f = midi(n + detune);
          const double env = std::min(1.0, s / 0.25) * std::exp(-s * 0.4) *
                             std::min(1.0, std::max(0.0, (bar + 0.3 - s) / 0.3));
          return 0.035 * env * (std::sin(2 * kPi * f * s) + 0.3 * std::sin(4 * kPi * f * s));
        });

    if (!breakdown) {
      // Bass: the root on every eighth, an octave jump on the off-beats.
      for (int e = 0; e < 8; ++e)
        addNote(t, at + e * beat / 2, beat / 2, 0, [&, e](double s) {
          const double f = midi(roots[c] - 12 + (e % 2 ? 12 : 0));
          const double env = std::exp(-s * 9) * std::min(1.0, s * 400);
          const double x = std::sin(2 * kPi * f * s);
          return 0.22 * env * std::tanh(2.2 * x);
        });
    }

    if (!intro) {
      // Drums: kick on 1 and 3, snare on 2 and 4, closed hats on the eighths.
      for (int q = 0; q < 4; ++q) {
        const double beatAt = at + q * beat;
        if (q % 2 == 0 && !breakdown)
          addNote(t, beatAt, 0.3, 0, [](double s) {
            const double f = 50 + 90 * std::exp(-s * 30);
            return 0.5 * std::sin(2 * kPi * f * s) * std::exp(-s * 9);
          });
        if (q % 2 == 1)
          addNote(t, beatAt, 0.2, 0.1, [&](double s) {
            return (0.16 * noise.next() + 0.12 * std::sin(2 * kPi * 190 * s)) * std::exp(-s * 22);
          });
        for (int h = 0; h < 2; ++h)
          addNote(t, beatAt + h * beat / 2, 0.05, -0.3, [&, h](double s) {
            return (h ? 0.03 : 0.045) * noise.next() * std::exp(-s * 90);
          });
      }
    }

    // Lead: a plucked square-ish tone playing the tune, from the ninth bar on, except in the
    // breakdown, where only its echo of the first phrase stays.
    if (b >= 8 && !(breakdown && c != 0)) {
      const auto& phrase = tune[c];
      for (int e = 0; e < 8; ++e) {
        if (phrase[e] < 0) continue;
        const double f = midi(phrase[e]);
        for (double echo : {0.0, 3 * beat / 4})
          addNote(t, at + e * beat / 2 + echo, 0.6, echo > 0 ? 0.5 : -0.15, [f, echo](double s) {
            const double env = std::exp(-s * 5.5) * std::min(1.0, s * 300);
            double x = 0;
            for (int h = 1; h <= 9; h += 2) x += std::sin(2 * kPi * f * h * s) / h;
            return (echo > 0 ? 0.025 : 0.06) * env * x;
          });
      }
    }
  }
  // Leave headroom, and soften peaks the way a mastering limiter would.
  double peak = 0;
  for (std::size_t i = 0; i < total; ++i)
    peak = std::max({peak, std::abs(t.left[i]), std::abs(t.right[i])});
  for (std::size_t i = 0; i < total; ++i) {
    t.left[i] = std::tanh(t.left[i] / peak * 1.2) * 0.75;
    t.right[i] = std::tanh(t.right[i] / peak * 1.2) * 0.75;
  }
  return t;
}

// ---------------------------------------------------------------- the result jingles

// Adds one note at `start` seconds: a sum of harmonics (weights[h - 1] for harmonic h) under a
// quick attack and an exponential fade, with an optional vibrato that deepens as the note goes
// on. Its last 20 ms fade to nothing, so a note cut by the end of the file does not click.
void addVoice(std::vector<double>& s, double start, double seconds, double freq, double gain,
              double decay, const std::vector<double>& weights, double vibrato = 0) {
  const long first = std::lround(start * kRate);
  const long n = std::min(std::lround(seconds * kRate), long(s.size()) - first);
  double phase = 0;
  for (long i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double wobble = 1 + vibrato * std::min(1.0, t / 0.4) * std::sin(2 * kPi * 6 * t);
    phase += freq * wobble / kRate;
    double x = 0;
    for (std::size_t h = 1; h <= weights.size(); ++h)
      x += weights[h - 1] * std::sin(2 * kPi * double(h) * phase);
    const double tail = std::min(1.0, double(n - i) / (0.02 * kRate));
    const double env = std::min(1.0, t / 0.004) * std::exp(-t * decay) * tail;
    s[std::size_t(first + i)] += gain * env * x;
  }
}

// The C major arpeggio up to the octave in quick plucks, then the whole chord rings out.
std::vector<double> levelComplete() {
  std::vector<double> s(std::size_t(1.7 * kRate), 0.0);
  const std::vector<double> bell{1.0, 0.45, 0.25, 0.12, 0.06};
  const int arpeggio[4] = {72, 76, 79, 84};
  for (int k = 0; k < 4; ++k) addVoice(s, k * 0.11, 0.45, midi(arpeggio[k]), 0.5, 7, bell);
  for (int note : {72, 76, 79, 84, 88}) addVoice(s, 0.5, 1.2, midi(note), 0.3, 2.6, bell);
  normalise(s, 0.8);
  return s;
}

// A muted brass-like tone stepping down a semitone at a time, the last note long and wobbling.
std::vector<double> levelFail() {
  std::vector<double> s(std::size_t(2.0 * kRate), 0.0);
  const std::vector<double> brass{1.0, 0.6, 0.45, 0.3, 0.2, 0.12, 0.07, 0.04};
  const int steps[3] = {55, 54, 53};
  for (int k = 0; k < 3; ++k) addVoice(s, k * 0.32, 0.3, midi(steps[k]), 0.5, 2.5, brass);
  addVoice(s, 0.96, 1.04, midi(52), 0.55, 1.6, brass, 0.025);
  normalise(s, 0.8);
  return s;
}

// Two quick bell strikes a fifth apart and the octave ringing over them: a coin-bright chime,
// short enough to sit under the menu's clicks when a daily reward is claimed.
std::vector<double> rewardChime() {
  std::vector<double> s(std::size_t(0.75 * kRate), 0.0);
  const std::vector<double> bell{1.0, 0.3, 0.18, 0.08};
  addVoice(s, 0.0, 0.3, midi(88), 0.45, 9, bell);
  addVoice(s, 0.07, 0.68, midi(95), 0.4, 5, bell);
  addVoice(s, 0.07, 0.68, midi(100), 0.22, 6, bell);
  normalise(s, 0.7);
  return s;
}

// ---------------------------------------------------------------- the cars and the city

// Noise that repeats after exactly `n` samples, low-passed (one pole, run round the loop twice so
// its start already carries the end's state): a loop made of it has no seam.
std::vector<double> loopNoise(std::size_t n, double cutoffHz, Noise& noise) {
  std::vector<double> white(n), out(n);
  for (double& v : white) v = noise.next();
  const double a = 1 - std::exp(-2 * kPi * cutoffHz / kRate);
  double y = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < n; ++i) out[i] = y += a * (white[i] - y);
  return out;
}

// Every partial is a whole number of cycles in the loop, so its end meets its start. The firing
// note of a four-cylinder at idle (about 27 Hz rotation, 55 Hz firing), its harmonics falling off,
// a half-order roughness, and a little intake hiss.
std::vector<double> engineLoop() {
  constexpr double seconds = 2.0, firing = 55;
  const std::size_t n = std::size_t(seconds * kRate);
  Noise noise;
  const std::vector<double> hiss = loopNoise(n, 900, noise);
  std::vector<double> s(n, 0.0);
  const double harmonics[] = {1.0, 0.75, 0.5, 0.42, 0.25, 0.18, 0.12, 0.08};
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    double x = 0;
    for (int h = 1; h <= 8; ++h) x += harmonics[h - 1] * std::sin(2 * kPi * firing * h * t + h);
    // The half order: one cylinder a touch stronger than the others, a throb.
    x *= 1 + 0.25 * std::sin(2 * kPi * firing / 2 * t);
    s[i] = std::tanh(1.4 * x) + 0.25 * hiss[i];
  }
  normalise(s, 0.7);
  return s;
}

// A squeal: a high tone that wavers (whole cycles of its wobble and of its pitch in the loop)
// over a hiss of rubber.
std::vector<double> squealLoop() {
  constexpr double seconds = 1.0, f0 = 1150, wobble = 7, depth = 60;
  const std::size_t n = std::size_t(seconds * kRate);
  Noise noise;
  const std::vector<double> rubber = loopNoise(n, 3000, noise);
  std::vector<double> s(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    // The phase of f0 + depth * sin(2 pi wobble t), integrated: whole cycles at the loop's end.
    const double phase = f0 * t + depth / (2 * kPi * wobble) * (1 - std::cos(2 * kPi * wobble * t));
    const double tone = std::sin(2 * kPi * phase) + 0.35 * std::sin(4 * kPi * phase) +
                        0.15 * std::sin(6 * kPi * phase);
    const double swell = 0.8 + 0.2 * std::sin(2 * kPi * 3 * t);
    s[i] = swell * tone * 0.6 + 0.5 * rubber[i];
  }
  normalise(s, 0.6);
  return s;
}

// A low thud that dies in a quarter of a second, with a short knock of noise on its front.
std::vector<double> bump() {
  std::vector<double> s(std::size_t(0.35 * kRate), 0.0);
  Noise noise;
  double y = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double f = 70 + 60 * std::exp(-t * 25);
    y += 0.2 * (noise.next() - y);
    s[i] = std::sin(2 * kPi * f * t) * std::exp(-t * 14) + y * std::exp(-t * 60) * 1.5;
    s[i] *= std::min(1.0, t / 0.002);
  }
  normalise(s, 0.85);
  return s;
}

// A thump, then the crumple: noise through a slow low-pass, a few clanging inharmonic partials of
// a panel, and bright glass tinkles scattered over the tail.
std::vector<double> crash() {
  std::vector<double> s(std::size_t(1.4 * kRate), 0.0);
  Noise noise;
  double low = 0, mid = 0;
  const double panel[] = {187, 311, 463, 701, 953};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double w = noise.next();
    low += 0.05 * (w - low);
    mid += 0.3 * (w - mid);
    double x = std::sin(2 * kPi * (50 + 70 * std::exp(-t * 20)) * t) * std::exp(-t * 8) * 1.2;
    x += low * 3 * std::exp(-t * 4) +
         mid * std::exp(-t * 9) * (1 + 0.5 * std::sin(2 * kPi * 13 * t));
    for (int k = 0; k < 5; ++k)
      x += 0.18 * std::sin(2 * kPi * panel[k] * t) * std::exp(-t * (5 + 2 * k));
    s[i] = x * std::min(1.0, t / 0.002);
  }
  // The glass: short high pings at fixed moments.
  const double pings[][2] = {{0.12, 3100}, {0.2, 4200}, {0.27, 3600}, {0.41, 5100}, {0.55, 3900}};
  for (const auto& p : pings) addVoice(s, p[0], 0.25, p[1], 0.12, 28, {1.0, 0.3});
  normalise(s, 0.9);
  return s;
}

// Two reedy tones a third apart, like a car's pair of horns, with a soft start and end.
std::vector<double> horn() {
  constexpr double seconds = 0.7;
  std::vector<double> s(std::size_t(seconds * kRate), 0.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    double x = 0;
    for (double f : {415.0, 523.0})
      for (int h = 1; h <= 7; ++h) x += std::sin(2 * kPi * f * h * t) / std::pow(h, 1.2);
    const double env = std::min(1.0, t / 0.015) * std::min(1.0, (seconds - t) / 0.04);
    s[i] = std::tanh(1.8 * x) * env;
  }
  normalise(s, 0.75);
  return s;
}

// Sixteen seconds of a street: a low hum of far traffic swelling and falling, cars passing now
// left, now right, a distant horn and a few birds. What runs past the end wraps to the start.
Track cityLoop() {
  constexpr double seconds = 16;
  Track t;
  const std::size_t n = std::size_t(seconds * kRate);
  Noise noise;
  const std::vector<double> humL = loopNoise(n, 180, noise), humR = loopNoise(n, 180, noise);
  t.left.assign(n, 0.0);
  t.right.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double u = double(i) / double(n);
    t.left[i] = humL[i] * (2.2 + 0.6 * std::sin(2 * kPi * 2 * u));
    t.right[i] = humR[i] * (2.2 + 0.6 * std::sin(2 * kPi * 3 * u + 1));
  }
  // Passing cars: a band of noise that swells and pans across.
  const double passes[][2] = {{0.5, -0.8}, {4.2, 0.7}, {7.9, -0.5}, {11.3, 0.9}, {14.1, -0.2}};
  for (const auto& p : passes) {
    double y = 0;
    addNote(t, p[0], 3.0, 0, [&, pan = p[1]](double s) {
      y += 0.08 * (noise.next() - y);
      const double swell = std::sin(kPi * s / 3.0);
      return y * swell * swell * 1.6 * (1 + pan * (s / 3.0 - 0.5));
    });
  }
  // A horn far off, soft and dull.
  addNote(t, 9.4, 0.45, 0.4, [](double s) {
    const double env = std::min(1.0, s / 0.03) * std::min(1.0, (0.45 - s) / 0.05);
    return 0.05 * env * (std::sin(2 * kPi * 440 * s) + 0.4 * std::sin(2 * kPi * 880 * s));
  });
  // Birds: quick falling chirps.
  const double chirps[][3] = {{2.1, 3400, -0.6},
                              {2.25, 3600, -0.6},
                              {6.7, 4100, 0.5},
                              {6.82, 3900, 0.5},
                              {12.5, 3700, -0.2}};
  for (const auto& c : chirps)
    addNote(t, c[0], 0.09, c[2], [f = c[1]](double s) {
      const double env = std::sin(kPi * s / 0.09);
      return 0.04 * env * std::sin(2 * kPi * (f * s - 4000 * s * s));
    });
  double peak = 0;
  for (std::size_t i = 0; i < n; ++i)
    peak = std::max({peak, std::abs(t.left[i]), std::abs(t.right[i])});
  for (std::size_t i = 0; i < n; ++i) {
    t.left[i] *= 0.6 / peak;
    t.right[i] *= 0.6 / peak;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  bool ok = writeWav(dir / "click.wav", click());
  const Track m = music();
  ok = writeOgg(dir / "music.ogg", m.left, m.right, 0.25f) && ok;
  ok = writeWav(dir / "level_complete.wav", levelComplete()) && ok;
  ok = writeWav(dir / "level_fail.wav", levelFail()) && ok;
  ok = writeWav(dir / "reward.wav", rewardChime()) && ok;
  ok = writeWav(dir / "engine.wav", engineLoop()) && ok;
  ok = writeWav(dir / "squeal.wav", squealLoop()) && ok;
  ok = writeWav(dir / "bump.wav", bump()) && ok;
  ok = writeWav(dir / "crash.wav", crash()) && ok;
  ok = writeWav(dir / "horn.wav", horn()) && ok;
  const Track city = cityLoop();
  ok = writeOgg(dir / "city.ogg", city.left, city.right, 0.2f) && ok;
  if (!ok) {
    std::fprintf(stderr, "make_sounds: could not write every file in %s\n", dir.string().c_str());
    return 1;
  }
  std::printf(
      "wrote click.wav, music.ogg, level_complete.wav, level_fail.wav, reward.wav, engine.wav, "
      "squeal.wav, bump.wav, crash.wav, horn.wav, city.ogg in %s\n",
      dir.string().c_str());
  return 0;
}
