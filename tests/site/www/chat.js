// A room's live chat: a line typed here is posted to the site, and every open page of the room
// (this one too) gets it back over the room's event stream. Text from the site is only ever set
// as textContent.
(function () {
  "use strict";

  var room = location.pathname.split("/")[1];
  var roomName = document.querySelector(".room h1").textContent;
  var list = document.getElementById("messages");
  var form = document.getElementById("say");
  var input = document.getElementById("line");
  var share = document.getElementById("share");
  var kMaxFile = 2 * 1024 * 1024;  // the site refuses larger files
  // A name for this page: two windows of one client chat as two people.
  var me = "Guest " + Math.floor(Math.random() * 0x1000000).toString(16).toUpperCase()
      .padStart(6, "0");
  var lastId = 0;
  var live = false;  // lines before "ready" are the room's history: nobody is told of those
  var source = null;

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function append(li) {
    var atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 8;
    list.appendChild(li);
    if (atEnd) list.scrollTop = list.scrollHeight;
  }

  function say(text) {
    append(element("li", "system", text));
  }

  function sizeText(bytes) {
    if (bytes < 1024) return bytes + " bytes";
    if (bytes < 1024 * 1024) return Math.round(bytes / 1024) + " KB";
    return (bytes / 1024 / 1024).toFixed(1) + " MB";
  }

  function colour(name) {
    var sum = 0;
    for (var i = 0; i < name.length; i++) sum += name.charCodeAt(i);
    return "a" + (1 + sum % 4);
  }

  function show(line) {
    var li = element("li", line.name === me ? "mine" : "");
    var words = line.name.split(" ");
    li.appendChild(element("span", "avatar " + colour(line.name),
                           words[words.length - 1].charAt(0).toUpperCase()));
    var body = element("div");
    body.appendChild(element("span", "who", line.name));
    body.appendChild(element("span", "when", new Date(line.at).toLocaleTimeString([], {
      hour: "numeric", minute: "2-digit"})));
    var text = element("p", "text", line.text);
    // A shared file: a link to it on the site, where it is served to be saved; a picture with a
    // small preview.
    if (line.file && line.file.url.indexOf("/chat/" + room + "/files/") === 0) {
      text.textContent = "shared ";
      var link = element("a", "", line.file.name + " (" + sizeText(line.file.size) + ")");
      link.href = line.file.url;
      text.appendChild(link);
      if (line.file.picture) {
        var preview = element("img", "preview");
        preview.src = line.file.url;
        preview.alt = line.file.name;
        text.appendChild(preview);
      }
    }
    body.appendChild(text);
    li.appendChild(body);
    append(li);
  }

  // Someone else's new line while the user looks elsewhere: a desktop notification.
  function notify(line) {
    if (!live || line.name === me || !("Notification" in window)) return;
    if (!document.hidden && document.hasFocus()) return;
    if (Notification.permission !== "granted") return;
    new Notification(line.name + " in " + roomName, {body: line.text, tag: "chat-" + room});
  }

  function connect() {
    live = false;
    source = new EventSource("/chat/" + room + "/events?after=" + lastId);
    source.addEventListener("line", function (e) {
      var line = JSON.parse(e.data);
      if (line.id <= lastId) return;
      lastId = line.id;
      show(line);
      notify(line);
    });
    source.addEventListener("ready", function () { live = true; });
    source.onerror = function () {
      // A dropped stream is taken up again by the browser; a refused one (too many open pages)
      // is closed for good, and tried again here, slowly.
      if (source.readyState === EventSource.CLOSED) setTimeout(connect, 10000);
    };
  }

  form.addEventListener("submit", function (e) {
    e.preventDefault();
    var text = input.value.trim();
    if (!text) return;
    // Asked on a user's action, the way browsers want it; the client grants it to this site.
    if ("Notification" in window && Notification.permission === "default") {
      Notification.requestPermission();
    }
    fetch("/chat/" + room + "/lines", {
      method: "POST",
      body: new URLSearchParams({name: me, text: text})
    }).then(function (response) {
      if (response.ok) {
        // Unless the user already typed on.
        if (input.value.trim() === text) input.value = "";
        return;
      }
      return response.text().then(function (why) {
        say("Not sent: " + (why.trim() || "the site answered " + response.status));
      });
    }).catch(function () {
      say("Not sent: the site cannot be reached.");
    });
  });

  function shareFile(file) {
    if (file.size > kMaxFile) {
      say("Not shared: " + file.name + " is larger than 2 MB.");
      return;
    }
    fetch("/chat/" + room + "/files?name=" + encodeURIComponent(file.name) + "&from=" +
          encodeURIComponent(me), {method: "POST", body: file}).then(function (response) {
      if (response.ok) return;
      return response.text().then(function (why) {
        say("Not shared: " + (why.trim() || "the site answered " + response.status));
      });
    }).catch(function () {
      say("Not shared: the site cannot be reached.");
    });
  }

  share.addEventListener("change", function () {
    var file = share.files[0];
    share.value = "";
    if (file) shareFile(file);
  });

  // A file dropped on the room's lines is shared as one picked with "File".
  function takesFiles(e) {
    return e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types, "Files") >= 0;
  }
  list.addEventListener("dragover", function (e) {
    if (takesFiles(e)) e.preventDefault();
  });
  list.addEventListener("drop", function (e) {
    if (!takesFiles(e)) return;
    e.preventDefault();
    Array.prototype.forEach.call(e.dataTransfer.files, shareFile);
  });

  say("You are " + me + ".");
  connect();
})();
