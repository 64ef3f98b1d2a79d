// Runs inside whistlestop.js before the game starts: the page's URL query becomes the game's
// command line, and the game's output goes to the page's log as well as the console.
(function () {
  var params = new URLSearchParams(typeof location !== "undefined" ? location.search : "");
  var args = [];
  var flags = { autoplay: true };
  var options = { device: 1, level: 1, train: 1, levels: 1, dt: 1, frames: 1, set: 1, loop: 1, "shot-at": 1 };
  var page = { shot: true }; // read by the page itself (the game posts its last frame)
  params.forEach(function (value, key) {
    if (flags[key]) {
      if (value !== "0" && value !== "false") args.push("--" + key);
    } else if (options[key]) {
      args.push("--" + key, value);
    } else if (!page[key]) {
      console.warn("whistlestop: query parameter \"" + key + "\" is not one of the game's; ignored");
    }
  });
  // A touch device plays as a phone unless the URL names another device.
  if (!params.has("device") && typeof navigator !== "undefined" &&
      (navigator.maxTouchPoints > 0 || (window.matchMedia && matchMedia("(pointer: coarse)").matches))) {
    args.push("--device", /iPhone|iPad|iPod/.test(navigator.userAgent) ? "ios" : "android");
  }
  Module.arguments = (Module.arguments || []).concat(args);

  var lines = 0, maxLines = 20000;
  function keep(text) {
    var log = typeof document !== "undefined" && document.getElementById("log");
    if (!log || lines >= maxLines) return;
    log.appendChild(document.createTextNode(text + "\n"));
    ++lines;
  }
  Module.print = function (text) { console.log(text); keep(text); };
  Module.printErr = function (text) { console.warn(text); keep(text); };
})();
