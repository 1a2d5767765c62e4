// The page of qz --serve works without this script; with it the search box offers the headwords
// that begin with what is typed, from /api/complete.
"use strict";
(function () {
  const box = document.getElementById("q");
  const list = document.getElementById("completions");
  const book = document.getElementById("book");
  if (!box || !list || !window.fetch) {
    return;
  }
  let asked = "";
  let timer = 0;
  function offer(words) {
    list.replaceChildren(...words.map((word) => {
      const option = document.createElement("option");
      option.value = word;
      return option;
    }));
  }
  function complete() {
    const prefix = box.value.trim();
    if (prefix === asked || prefix === "" || /\s/.test(prefix)) {
      return;
    }
    asked = prefix;
    const query = new URLSearchParams({ prefix: prefix, book: book ? book.value : "a" });
    fetch("/api/complete?" + query.toString())
      .then((answer) => (answer.ok ? answer.json() : { completions: [] }))
      .then((answer) => {
        if (asked === prefix) {
          offer(answer.completions);
        }
      })
      .catch(() => offer([]));
  }
  box.addEventListener("input", () => {
    clearTimeout(timer);
    timer = setTimeout(complete, 150);
  });
})();
