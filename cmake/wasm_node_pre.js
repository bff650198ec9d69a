// The browser build's programs under node (tests, benchmarks, `tesslar` itself): the runtime's
// environment is the process's (HOME, XDG folders, TESSLAR_*), not emscripten's made-up one.
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  Object.assign(ENV, process.env);
}]);
