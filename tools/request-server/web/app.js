// The web application: sign in to a computer, browse its places and folders with thumbnails,
// search, preview, describe, copy into the cloud folder and move out of it.

import {
  AuthError,
  Connection,
  SessionLost,
  UNREACHABLE,
  Unreachable,
  listComputers,
} from "./client.js";

const $ = (id) => document.getElementById(id);
const THUMB = 128;
const PICTURE_TYPES = /\.(jpe?g)$/i;
// The agent returns at most this many search results.
const SEARCH_CAP = 600;
// How often the computers' online state is fetched again.
const COMPUTERS_REFRESH_MS = 3000;

let computers = [];
let chosen = null;
let conn = null;
let places = [];
let view = null; // {dir, query, page} of the listing shown
let items = [];
let selected = null;
let generation = 0; // bumps on every listing shown, so late answers for old ones are ignored
let asking = 0; // bumps on every listing asked for; only the latest one is shown
let agentNews = { answering: false, at: 0 }; // what the last result said of the agent
const thumbCache = new Map(); // thumbnail path -> object URL

// --- Small helpers -------------------------------------------------------------------------

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function toast(text, kind = "error") {
  // A failure the listing already says above the grid is not said twice.
  if (kind === "error" && !$("listing-notice").hidden && $("listing-notice").textContent === text) {
    return;
  }
  const box = $("toast");
  box.textContent = text;
  box.className = `toast ${kind}`;
  box.hidden = false;
  clearTimeout(toast.timer);
  toast.timer = setTimeout(() => (box.hidden = true), 6000);
}

function sizeText(bytes) {
  if (bytes === undefined) return "";
  const units = [
    [1e9, "GB"],
    [1e6, "MB"],
    [1e3, "KB"],
  ];
  for (const [unit, label] of units) {
    if (bytes >= unit) return `${(bytes / unit).toFixed(1)} ${label}`;
  }
  return `${bytes} bytes`;
}

// A path of the computer with its home folder written as "~".
function shortPath(path) {
  const home = places[0]?.path;
  if (home && home !== "/" && (path === home || path.startsWith(home + "/"))) {
    return "~" + path.slice(home.length);
  }
  return path;
}

function folderOf(path) {
  return shortPath(path.replace(/\/[^/]*\/?$/, "") || "/");
}

// The folder the agent moves items out of the Dropbox folder into: From Dropbox in the
// Downloads folder, by year and month.
function moveOutFolder() {
  const downloads =
    places.find((place) => /\/Downloads$/.test(place.path))?.path ||
    `${places[0]?.path || "~"}/Downloads`;
  const today = new Date();
  return shortPath(`${downloads}/From Dropbox/${today.getFullYear()}/${today.getMonth() + 1}`);
}

function banner(text) {
  $("banner").textContent = text || "";
  $("banner").hidden = !text;
}

function ago(seconds) {
  if (!seconds) return "never";
  const delta = Math.max(0, Date.now() / 1000 - seconds);
  if (delta < 90) return "just now";
  if (delta < 5400) return `${Math.round(delta / 60)} minutes ago`;
  if (delta < 129600) return `${Math.round(delta / 3600)} hours ago`;
  return `${Math.round(delta / 86400)} days ago`;
}

const ICONS = {
  home: "M3 11.5 12 4l9 7.5V20a1 1 0 0 1-1 1h-5v-6H9v6H4a1 1 0 0 1-1-1z",
  folder: "M3 6a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z",
  file: "M6 2h8l6 6v12a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2zm7 1.5V9h5.5z",
  cloud: "M7 19a5 5 0 0 1-.9-9.9A6 6 0 0 1 17.6 8 4.5 4.5 0 0 1 17.5 19z",
  disk: "M4 6a2 2 0 0 1 2-2h12a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2zm3 9h2v2H7z",
};

function icon(name) {
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setAttribute("class", "icon");
  const path = document.createElementNS("http://www.w3.org/2000/svg", "path");
  path.setAttribute("d", ICONS[name]);
  svg.append(path);
  return svg;
}

function placeIcon(place, index) {
  if (place.path === "/") return "disk";
  if (place.in_db || /\/(Dropbox|GDrive)( \(.*\))?$/.test(place.path)) return "cloud";
  return index === 0 ? "home" : "folder";
}

// The thumbnail path: item path, stamp, box width and height, format. The computer item is
// ".0.W.H.png"; the root folder needs a ten-character stamp that begins with 1.
function thumbPath(item, width, height) {
  if (item.path === "") return `.0.${width}.${height}.png`;
  let stamp = String(Math.floor(item.mod_date || 0));
  if (item.path === "/" && !/^1\d{9}$/.test(stamp)) stamp = "1000000000";
  const format = PICTURE_TYPES.test(item.path) ? "jpg" : "png";
  return `${item.path}.${stamp}.${width}.${height}.${format}`;
}

// --- Requests ------------------------------------------------------------------------------

// Sends a request; a wrong password signs out, and other failures are said in a toast
// unless the caller says them itself.
async function ask(request, toastFailure = true) {
  try {
    return await conn.send(request);
  } catch (error) {
    if (error instanceof AuthError) {
      signOut(error.message);
    } else if (toastFailure && !(error instanceof SessionLost)) {
      toast(error.message);
    }
    throw error;
  }
}

// Thumbnails load a dozen at a time, newest listing first; queued ones of a listing that
// was left are dropped.
const thumbs = {
  queue: [],
  running: 0,
  limit: 12,
  load(item, img, size = THUMB) {
    const path = thumbPath(item, size, size);
    if (thumbCache.has(path)) return this.show(img, thumbCache.get(path));
    this.queue.push({ path, img, generation });
    this.next();
  },
  show(img, url) {
    img.src = url;
    img.closest(".thumb")?.classList.add("loaded");
  },
  // No thumbnail: a tile keeps its icon, a picture elsewhere is left out.
  none(img) {
    const box = img.closest(".thumb");
    if (box) box.classList.add("none");
    else img.hidden = true;
  },
  async next() {
    while (this.running < this.limit && this.queue.length) {
      const job = this.queue.shift();
      if (job.generation !== generation && !job.img.isConnected) continue;
      this.running++;
      conn
        .send({ request_type: "thumb", path: job.path })
        .then(({ image }) => {
          if (!image) return this.none(job.img);
          const url = URL.createObjectURL(image);
          thumbCache.set(job.path, url);
          this.show(job.img, url);
        })
        .catch(() => this.none(job.img))
        .finally(() => {
          this.running--;
          this.next();
        });
    }
  },
};

// --- Sign in -------------------------------------------------------------------------------

// What a computer card says about the computer's agent.
function stateText(computer) {
  if (computer.online) return "online";
  if (computer.last_seen) return `offline · last seen ${ago(computer.last_seen)}`;
  return `not seen yet · registered ${ago(computer.last_updated)}`;
}

function stateDot(computer) {
  return element("span", `dot ${computer.online ? "on" : "off"}`);
}

async function loadComputers() {
  clearTimeout(loadComputers.timer);
  loadComputers.timer = setTimeout(loadComputers, COMPUTERS_REFRESH_MS);
  let reachable = true;
  try {
    ({ computers } = await listComputers());
  } catch (error) {
    reachable = !(error instanceof Unreachable);
    computers = [];
  }
  if (conn) {
    if (!$("browser").hidden) showComputerState(reachable);
    return;
  }
  const box = $("computers");
  if (!reachable || !computers.length) {
    box.replaceChildren(
      element(
        "p",
        `muted waiting${reachable ? "" : " error"}`,
        reachable ? "Waiting for a computer to register… Start the agent on it." : UNREACHABLE,
      ),
    );
    return;
  }
  if (!chosen || !computers.some((c) => c.computer_id === chosen.computer_id)) {
    chosen = computers[0];
  }
  // The cards stay while the same computers are listed, so that a refresh keeps the
  // focus and the choice; only their state lines change.
  const shownKeys = [...box.querySelectorAll(".computer")].map((card) => card.dataset.key);
  if (shownKeys.join("\n") !== computers.map(computerKey).join("\n")) {
    box.replaceChildren(...computers.map(computerCard));
  }
  for (const computer of computers) {
    const card = [...box.children].find((other) => other.dataset.key === computerKey(computer));
    const lock = computer.pword_required ? " · password" : " · no password";
    card.querySelector(".state").replaceChildren(stateDot(computer), stateText(computer) + lock);
    card.setAttribute("aria-checked", String(computer.computer_id === chosen.computer_id));
  }
}

function computerKey(computer) {
  return `${computer.root}/${computer.computer_id}`;
}

function computerCard(computer) {
  const card = element("button", "computer");
  card.type = "button";
  card.setAttribute("role", "radio");
  card.dataset.key = computerKey(computer);
  card.append(icon("disk"));
  const text = element("div");
  text.append(element("div", "title", computer.computer_name || "Computer"));
  text.append(element("div", "state muted small"));
  card.append(text);
  card.addEventListener("click", () => {
    chosen = computers.find((c) => computerKey(c) === card.dataset.key) || computer;
    for (const other of $("computers").children) {
      other.setAttribute("aria-checked", String(other === card));
    }
    $("password").focus();
  });
  return card;
}

// While signed in: the computer's state in the top bar and on its card in the sidebar.
// Without the server nothing is known of it, and nothing is shown.
function showComputerState(reachable = true) {
  const computer = computers.find(
    (c) => c.computer_id === chosen.computer_id && c.root === chosen.root,
  );
  // A result that just came is fresher news than the server's list.
  const fresh = Date.now() - agentNews.at < COMPUTERS_REFRESH_MS;
  const online = fresh ? agentNews.answering : Boolean(computer?.online);
  const state = $("state");
  state.hidden = !reachable;
  $("computer-state").hidden = !reachable;
  state.className = `state-pill ${online ? "on" : "off"}`;
  state.replaceChildren(stateDot({ online }), online ? "online" : "not answering");
  state.title = computer ? stateText(computer) : "";
  $("computer-state").replaceChildren(stateDot({ online }), online ? "online" : "not answering");
}

async function signIn(event) {
  event.preventDefault();
  if (!chosen) return;
  const button = $("sign-in-button");
  button.disabled = true;
  $("sign-in-error").textContent = "";
  button.textContent = "Signing in…";
  try {
    conn = new Connection(chosen, $("password").value);
    conn.encrypted = $("encrypt-switch").checked;
    conn.onLost = (reason) => signOut(reason);
    conn.onReachable = (reachable) => {
      banner(reachable ? "" : UNREACHABLE);
      if (reachable) loadComputers();
      else showComputerState(false);
    };
    conn.onReopened = () => toast("The request server restarted; the session goes on.", "ok");
    conn.onAnswered = (answering) => {
      agentNews = { answering, at: Date.now() };
      if (!$("browser").hidden) showComputerState();
    };
    await conn.open();
    const listed = await conn.send({ request_type: "search", search_dir: "root_folders" });
    const computer = listed.result.items?.[0] || { path: "", display: chosen.computer_name };
    const roots = await conn.send({ request_type: "search", search_dir: "" });
    showBrowser(computer, roots.result);
  } catch (error) {
    conn?.close();
    conn = null;
    loadComputers();
    $("sign-in-error").textContent =
      error instanceof AuthError ? "That password is not right for this computer." : error.message;
  } finally {
    button.disabled = false;
    button.textContent = "Sign in";
  }
}

function signOut(reason) {
  conn?.close();
  conn = null;
  generation++;
  $("browser").hidden = true;
  $("sign-in").hidden = false;
  $("sign-out").hidden = true;
  $("state").hidden = true;
  $("toast").hidden = true;
  banner("");
  $("where").textContent = "";
  $("sign-in-error").textContent = reason || "";
  $("password").value = "";
  loadComputers();
}

// --- Browsing ------------------------------------------------------------------------------

function showBrowser(computer, roots) {
  $("sign-in").hidden = true;
  $("browser").hidden = false;
  $("sign-out").hidden = false;
  loadComputers();
  $("where").textContent = computer.display;
  $("computer-title").textContent = computer.display;
  $("computer-detail").textContent =
    `${roots.platform === "osx" ? "Agent" : roots.platform} ${roots.app_version || ""}`.trim();
  $("computer-state").replaceChildren();
  thumbs.load(computer, $("computer-picture"), 64);
  places = roots.items || [];
  const list = $("roots");
  list.replaceChildren();
  places.forEach((place, index) => {
    const entry = element("li");
    const button = element("button", "place");
    button.type = "button";
    button.dataset.path = place.path;
    button.append(icon(placeIcon(place, index)));
    button.append(element("span", "", place.path === "/" ? "File system" : place.display));
    button.addEventListener("click", () => open(place.path));
    entry.append(button);
    list.append(entry);
  });
  if (places.length) open(places[0].path);
}

function open(dir, page = 0) {
  $("search").value = "";
  show({ dir, query: "", page });
}

// Asks for a listing and shows it when it arrives; until then the folder shown stays as
// it is, with a line that says what is being opened. A failure is said above it.
async function show(next) {
  const mine = ++asking;
  const request = { request_type: "search", search_dir: next.dir, result_page: next.page };
  if (next.query.startsWith("text:")) request.search_string = next.query.slice(5).trim();
  else if (next.query) request.name_search = next.query;
  const status = $("listing-status");
  const name = next.dir.split("/").filter(Boolean).pop() || "File system";
  status.textContent = next.query ? `Searching “${next.query}”…` : `Opening “${name}”…`;
  status.hidden = false;
  $("items").classList.add("busy");
  let answer;
  try {
    answer = (await ask(request, false)).result;
  } catch (error) {
    if (mine === asking) notice(error instanceof SessionLost ? "" : error.message);
    return;
  } finally {
    if (mine === asking) {
      status.hidden = true;
      $("items").classList.remove("busy");
    }
  }
  if (mine !== asking) return;
  notice("");
  view = next;
  generation++;
  thumbs.queue = [];
  closeDetail();
  renderCrumbs();
  renderItems(answer);
}

function notice(text) {
  $("listing-notice").textContent = text;
  $("listing-notice").hidden = !text;
  if (text && $("toast").textContent === text) $("toast").hidden = true;
}

function placeOf(dir) {
  let best = null;
  for (const place of places) {
    const prefix = place.path.endsWith("/") ? place.path : place.path + "/";
    if ((dir === place.path || dir.startsWith(prefix)) && (!best || place.path.length > best.path.length)) {
      best = place;
    }
  }
  return best;
}

function renderCrumbs() {
  const crumbs = $("crumbs");
  crumbs.replaceChildren();
  const place = placeOf(view.dir);
  const steps = [];
  if (place) {
    steps.push([place.path === "/" ? "File system" : place.display, place.path]);
    const rest = view.dir.slice(place.path.length).split("/").filter(Boolean);
    let path = place.path.replace(/\/$/, "");
    for (const part of rest) {
      path += "/" + part;
      steps.push([part, path]);
    }
  } else {
    steps.push([view.dir || "Computer", view.dir]);
  }
  steps.forEach(([label, path], index) => {
    if (index) crumbs.append(element("span", "sep", "›"));
    const button = element("button", "crumb", label);
    button.type = "button";
    button.addEventListener("click", () => open(path));
    crumbs.append(button);
  });
  for (const button of document.querySelectorAll(".place")) {
    button.classList.toggle("current", place !== null && button.dataset.path === place.path);
  }
}

function listingTitle(answer, total) {
  const folder = view.dir.split("/").filter(Boolean).pop() || "File system";
  if (answer.unreadable) return `${folder} — cannot be read`;
  if (!view.query) return `${folder} — ${total} ${total === 1 ? "item" : "items"}`;
  const found =
    total >= SEARCH_CAP ? `${total} shown — narrow the search to see the rest` : `${total} found`;
  return `Search “${view.query}” in ${folder} — ${found}`;
}

function renderItems(answer) {
  items = answer.items || [];
  const total = answer.total_item_count ?? items.length;
  $("listing-title").textContent = listingTitle(answer, total);
  const grid = $("items");
  grid.replaceChildren();
  grid.parentElement.scrollTop = 0;
  if (answer.unreadable) {
    grid.append(element("p", "empty error", "This folder cannot be read."));
  } else if (!items.length) {
    grid.append(element("p", "empty muted", view.query ? "Nothing found." : "This folder is empty."));
  }
  items.forEach((item, index) => grid.append(tile(item, index)));
  const pages = answer.num_pages || 1;
  $("pager").hidden = pages <= 1;
  $("page-label").textContent = `Page ${view.page + 1} of ${pages}`;
  $("prev").disabled = view.page <= 0;
  $("next").disabled = view.page + 1 >= pages;
}

function tile(item, index) {
  const button = element("button", item.dir && !item.pkg ? "item folder-item" : "item");
  button.type = "button";
  button.dataset.index = index;
  button.dataset.path = item.path;
  const box = element("div", "thumb");
  const img = element("img");
  img.alt = "";
  img.loading = "lazy";
  box.append(img);
  box.append(icon(item.dir && !item.pkg ? "folder" : "file"));
  button.append(box);
  button.append(element("div", "name", item.display));
  if (view.query) {
    const where = element("div", "folder muted small", folderOf(item.path));
    where.title = item.path;
    button.append(where);
  }
  const meta = item.dir && !item.pkg ? "Folder" : sizeText(item.size);
  button.append(element("div", "meta muted small", [meta, item.extra_info?.trim()].filter(Boolean).join(" · ")));
  const badges = element("div", "badges");
  // Inside the Dropbox folder every item would carry the badge; elsewhere it tells.
  if (item.in_db && !placeOf(view.dir)?.in_db) badges.append(element("span", "badge cloud", "Dropbox"));
  if (item.matching_path) badges.append(element("span", "badge done", "✓ In cloud folder"));
  button.append(badges);
  button.addEventListener("click", () => select(item, button));
  button.addEventListener("dblclick", () => item.dir && !item.pkg && open(item.path));
  button.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && item.dir && !item.pkg) {
      event.preventDefault();
      open(item.path);
    }
  });
  thumbs.load(item, img);
  return button;
}

// --- The item pane -------------------------------------------------------------------------

function closeDetail() {
  selected = null;
  $("detail").hidden = true;
  $("detail-empty").hidden = false;
  for (const other of document.querySelectorAll(".item.selected")) other.classList.remove("selected");
}

function select(item, button) {
  for (const other of document.querySelectorAll(".item.selected")) other.classList.remove("selected");
  button?.classList.add("selected");
  selected = item;
  const mine = generation;
  $("detail").hidden = false;
  $("detail-empty").hidden = true;
  $("detail-name").textContent = item.display;
  $("detail-path").textContent = item.path;
  $("detail-extra").textContent = item.extra_info?.trim() || "";
  $("detail-message").textContent = "";
  $("detail-message").className = "message";
  $("detail-info").replaceChildren();
  const media = $("detail-media");
  media.replaceChildren();
  media.className = "media loading";
  const img = element("img");
  img.alt = item.display;
  media.append(img);
  const folder = item.dir && !item.pkg;
  const still = () => selected === item && mine === generation;
  if (folder) {
    thumbs.load(item, img, 256);
    media.className = "media";
  } else {
    if (item.preview_width && item.preview_height) {
      media.style.aspectRatio = `${item.preview_width} / ${item.preview_height}`;
    }
    ask({ request_type: "preview", path: `${item.path}.jpg` })
      .then(({ image }) => {
        if (!still()) return;
        media.className = "media";
        media.style.aspectRatio = "";
        if (image) {
          img.src = URL.createObjectURL(image);
          img.classList.add("preview");
        } else {
          media.replaceChildren(element("p", "muted", "No preview for this item."));
        }
      })
      .catch(() => still() && (media.className = "media"));
  }
  ask({ request_type: "info", path: item.path })
    .then(({ result }) => {
      if (!still()) return;
      const table = $("detail-info");
      for (const line of result.info || []) {
        const row = element("tr");
        row.append(element("th", "", line.name), element("td", "", line.value));
        table.append(row);
      }
    })
    .catch(() => {});
  renderActions(item);
}

function renderActions(item) {
  const actions = $("detail-actions");
  actions.replaceChildren();
  if (item.dir && !item.pkg) {
    actions.append(action("Open folder", "ghost", () => open(item.path)));
  }
  if (item.up_ok) {
    // An identical copy is already there: copying again would change nothing.
    const copied = Boolean(item.matching_path);
    actions.append(action("Copy to cloud folder", "primary", () => copy(item), copied));
  }
  if (item.in_db) {
    actions.append(action("Move out of Dropbox", "ghost", () => moveOut(item)));
  }
  if (item.matching_path) {
    actions.append(
      element("p", "muted small", `A copy is in the cloud folder: ${shortPath(item.matching_path)}`),
    );
  }
}

function action(label, className, handler, disabled = false) {
  const button = element("button", className, label);
  button.type = "button";
  button.disabled = disabled;
  button.addEventListener("click", async () => {
    button.disabled = true;
    try {
      await handler();
    } finally {
      if (button.isConnected) button.disabled = false;
    }
  });
  return button;
}

function report(result, success) {
  const line = $("detail-message");
  if (result.error) {
    line.textContent = result.error;
    line.className = "message error";
    return false;
  }
  line.textContent = success(result);
  line.className = "message ok";
  return true;
}

async function copy(item) {
  let answer;
  try {
    answer = (await ask({ request_type: "copy_to_dropbox", path: item.path })).result;
  } catch (error) {
    return;
  }
  const where = (r) => r.matching_path && shortPath(r.matching_path);
  if (report(answer, (r) => [r.message, where(r)].filter(Boolean).join(": "))) {
    item.matching_path = answer.matching_path;
    const badges = document.querySelector(`.item[data-index="${items.indexOf(item)}"] .badges`);
    if (badges && !badges.querySelector(".done")) {
      badges.append(element("span", "badge done", "✓ In cloud folder"));
    }
    if (selected === item) renderActions(item);
  }
}

async function moveOut(item) {
  const destination = moveOutFolder();
  if (!window.confirm(`Move “${item.display}” out of Dropbox into ${destination}?`)) return;
  let answer;
  try {
    answer = (await ask({ request_type: "move_from_dropbox", path: item.path })).result;
  } catch (error) {
    return;
  }
  const message = $("detail-message");
  if (report(answer, (r) => `${r.message} into ${destination}`)) {
    const text = message.textContent;
    await show(view);
    toast(text, "ok");
  }
}

// --- Wiring --------------------------------------------------------------------------------

$("sign-in-form").addEventListener("submit", signIn);
$("sign-out").addEventListener("click", () => signOut(""));
$("detail-close").addEventListener("click", closeDetail);
$("encrypt-switch").addEventListener("change", (event) => {
  if (conn) conn.encrypted = event.target.checked;
  document.body.classList.toggle("encrypted", event.target.checked);
});
$("search-form").addEventListener("submit", (event) => {
  event.preventDefault();
  if (!view) return;
  const query = $("search").value.trim();
  show({ dir: view.dir, query, page: 0 });
});
$("prev").addEventListener("click", () => show({ ...view, page: view.page - 1 }));
$("next").addEventListener("click", () => show({ ...view, page: view.page + 1 }));
document.body.classList.toggle("encrypted", $("encrypt-switch").checked);
loadComputers();
