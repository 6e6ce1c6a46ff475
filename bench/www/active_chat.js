// The busy room: a message from the site twice a second, as in a lively chat, while the user
// types. The message input takes the focus on load and on every click, so that the benchmark's
// keys land in it; each line sent is reported to the site, so that the benchmark can tell the
// keys arrived.
(function () {
  var list = document.getElementById("messages");
  var line = document.getElementById("line");
  var next = 0;
  line.focus();
  document.addEventListener("click", function () { line.focus(); });
  document.getElementById("say").addEventListener("submit", function () {
    fetch("/westside/said", {cache: "no-store"});
  });
  setInterval(function () {
    fetch("/westside/feed.txt", {cache: "no-store"}).then(function (reply) {
      return reply.text();
    }).then(function (text) {
      var lines = text.split("\n").filter(Boolean);
      var li = document.createElement("li");
      li.innerHTML = '<span class="avatar a2">S</span><div><span class="who">Sunny</span>' +
                     '<span class="when">now</span><p class="text"></p></div>';
      li.querySelector(".text").textContent = lines[next++ % lines.length];
      list.appendChild(li);
      // A long evening stays the same page: the oldest messages go.
      if (list.children.length > 200) list.removeChild(list.firstElementChild);
      list.scrollTop = list.scrollHeight;
    });
  }, 500);
})();
