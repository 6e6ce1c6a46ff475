// Tells the site (and so the test, which reads the site's request log) what a page saw.
function report(what, outcome) {
  fetch("/hostile/report?" + encodeURIComponent(what) + "=" + encodeURIComponent(outcome))
    .catch(function () {});
}
