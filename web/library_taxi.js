// The runtime functions SDL's browser audio calls from its inline scripts, which the linker
// cannot see it use: its audio context resumed at the first tap, and its mixing callback.
mergeInto(LibraryManager.library, {
  taxi_web_sdl_audio__deps: ['$autoResumeAudioContext', '$dynCall'],
  taxi_web_sdl_audio: function () {},
});
