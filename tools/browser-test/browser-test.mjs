// Drives the reference web page in headless Chromium against a running request server and
// agent, and saves screenshots. One of four walks, by MODE:
//   plain, encrypted  sign in (with the password proof, or every request encrypted), open a
//                     folder and wait for its thumbnails, search a name, open a preview and
//                     the item's info, and copy the file into the cloud folder;
//   states            what the page says about an unreadable folder, a search with more
//                     results than the agent returns, where search results lie, a copy
//                     and a move out of the Dropbox folder;
//   failures          the agent stops and starts again, then the request server does, then
//                     a sign-in finds the agent stopped; the test that runs this script
//                     stops and starts them when asked.
//
//   node browser-test.mjs
//
// Settings come from the environment:
//   BASE_URL            the request server, e.g. http://127.0.0.1:8765
//   PASSWORD            the computer's access password
//   MODE                plain, encrypted, states or failures
//   FOLDER, SEARCH, FILE  the folder to open from the home, the name to search, the file to copy
//   UNREADABLE          (states) a folder of the home whose listing is made to say it cannot
//                       be read, as the agent says it
//   MANY, MANY_SEARCH   (states) a folder of the home and a name that matches more items in
//                       it than a search returns
//   MOVE                (states) a file directly in the Dropbox folder to move out of it
//   SHOT_DIR            where the screenshots go
//   CHROMIUM            the browser executable
//   PLAYWRIGHT_MODULES  the folder whose node_modules holds playwright-core
// In the failures walk the script asks for each change with a line {"action": ...} on its
// standard output and waits for the line "done" on its standard input. At the end it prints
// one JSON line with what the page showed; it exits 1 on the first failure.

import { createRequire } from "node:module";
import { mkdirSync } from "node:fs";
import path from "node:path";
import readline from "node:readline";
import zlib from "node:zlib";

const env = process.env;
const require = createRequire(path.join(env.PLAYWRIGHT_MODULES, "package.json"));
const { chromium } = require("playwright-core");

const mode = env.MODE || "plain";
const shots = env.SHOT_DIR;
mkdirSync(shots, { recursive: true });

const browser = await chromium.launch({
  executablePath: env.CHROMIUM,
  headless: true,
  args: [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
});

const problems = [];
const sent = [];
let step = "start";
let commands = null;
const page = await browser.newPage({ viewport: { width: 1180, height: 720 } });

const tile = (name) =>
  page.locator(".item").filter({ has: page.locator(".name", { hasText: new RegExp(`^${name}$`) }) });
const shot = (name) =>
  page.screenshot({ path: path.join(shots, `${mode}-${name}.png`), animations: "disabled" });

function check(condition, text) {
  if (!condition) throw new Error(text);
}

// Asks the test to stop or start the agent or the server, and waits until it has.
async function driver(action) {
  commands ??= readline.createInterface({ input: process.stdin })[Symbol.asyncIterator]();
  console.log(JSON.stringify({ action }));
  const { value } = await commands.next();
  check(value === "done", `the test could not ${action}: ${value}`);
}

async function signIn({ encrypted = false } = {}) {
  step = "sign in";
  await page.goto(env.BASE_URL + "/");
  await page.locator(".computer").first().waitFor();
  if (encrypted) await page.locator("label.switch").click();
  await page.fill("#password", env.PASSWORD);
  await page.click("#sign-in-button");
  await page.locator(".place.current").waitFor();
}

async function search(text) {
  await page.fill("#search", text);
  await page.press("#search", "Enter");
  await page.locator("#listing-title", { hasText: `Search “${text}”` }).waitFor();
}

// The folder shown: its breadcrumbs, and whether anything still says it is loading.
async function shown() {
  return page.evaluate(() => ({
    crumbs: [...document.querySelectorAll(".crumb")].map((crumb) => crumb.textContent),
    title: document.querySelector("#listing-title").textContent,
    loading: /Loading…|Opening “|Searching “/.test(document.body.innerText),
    busy: document.querySelector("#items").classList.contains("busy"),
  }));
}

async function browseAndCopy() {
  await signIn({ encrypted: mode === "encrypted" });

  step = "open a folder";
  await tile(env.FOLDER).dblclick();
  await page.locator(".crumb", { hasText: env.FOLDER }).waitFor();
  step = "thumbnails";
  await page.waitForFunction(() => {
    const tiles = [...document.querySelectorAll(".item")];
    const shown = tiles.filter((t) => t.querySelector(".thumb.loaded img")?.naturalWidth > 0);
    return tiles.length >= 3 && shown.length === tiles.length;
  });
  await shot("folder");

  step = "search";
  await search(env.SEARCH);
  await tile(env.FILE).waitFor();

  step = "preview";
  await tile(env.FILE).click();
  await page.waitForFunction(() => document.querySelector("#detail-media img.preview")?.naturalWidth > 0);
  step = "info";
  await page.locator("#detail-info th", { hasText: "Size" }).waitFor();
  const info = await page.locator("#detail-info tr").allInnerTexts();
  await shot("preview");

  step = "copy";
  await page.getByRole("button", { name: "Copy to cloud folder" }).click();
  await page.locator("#detail-message.ok", { hasText: "Copied to Dropbox" }).waitFor();
  const copied = await page.locator("#detail-message").innerText();
  await shot("copied");

  step = "requests";
  const types = [...new Set(sent.map((request) => request.request_type))].sort();
  const clear = sent.filter((request) => request.request_type !== "encrypted");
  if (mode === "encrypted" && clear.length) {
    problems.push(`clear requests in encrypted mode: ${JSON.stringify(clear.slice(0, 3))}`);
  }
  if (mode === "plain" && !clear.every((request) => /^[0-9a-f]{64}$/.test(request.pword_hash))) {
    problems.push("a clear request without a password proof");
  }
  return { info, copied, types, requests: sent.length };
}

// Results of listings of the UNREADABLE folder come back as the agent gives them for a
// folder it cannot read.
async function fakeUnreadableListings() {
  const seal = (value) => zlib.deflateSync(Buffer.from(JSON.stringify(value))).toString("base64url");
  const open = (text) => JSON.parse(zlib.inflateSync(Buffer.from(text, "base64url")).toString());
  await page.route("**/api/results?*", async (route) => {
    let response;
    try {
      response = await route.fetch();
    } catch (error) {
      return; // the browser closed during the long poll
    }
    const body = await response.json();
    for (const result of body.results || []) {
      if (result.kind !== "clear") continue;
      const answer = open(result.data);
      if (answer.search_dir?.endsWith(`/${env.UNREADABLE}`) && !answer.name_search) {
        result.data = seal({ ...answer, items: [], total_item_count: 0, unreadable: true });
      }
    }
    await route.fulfill({ response, json: body }).catch(() => {});
  });
}

async function states() {
  await fakeUnreadableListings();
  await signIn();
  const homeCrumb = page.locator(".crumb").first();

  step = "unreadable folder";
  await tile(env.UNREADABLE).dblclick();
  await page.locator(".empty", { hasText: "This folder cannot be read." }).waitFor();
  const unreadable = await page.locator("#listing-title").innerText();
  await shot("unreadable");

  step = "capped search";
  await homeCrumb.click();
  await tile(env.MANY).dblclick();
  await page.locator(".crumb", { hasText: env.MANY }).waitFor();
  await search(env.MANY_SEARCH);
  const capped = await page.locator("#listing-title").innerText();
  await shot("capped");

  step = "where results lie";
  await homeCrumb.click();
  await page.locator(".crumb", { hasText: env.MANY }).waitFor({ state: "detached" });
  await search(env.SEARCH);
  await tile(env.FILE).waitFor();
  const folders = await page.locator(".item .folder").allInnerTexts();
  await shot("search-folders");

  step = "copy";
  await tile(env.FILE).first().click();
  const copyButton = page.getByRole("button", { name: "Copy to cloud folder" });
  await copyButton.click();
  await page.locator("#detail-message.ok", { hasText: "Copied to Dropbox" }).waitFor();
  const copied = await page.locator("#detail-message").innerText();
  const copyDisabled = await copyButton.isDisabled();
  await shot("copied");

  step = "move out";
  page.on("dialog", (dialog) => dialog.accept());
  await page.locator(".place", { hasText: "Dropbox" }).first().click();
  await tile(env.MOVE).click();
  await page.getByRole("button", { name: "Move out of Dropbox" }).click();
  await page.locator(".toast.ok", { hasText: "Moved out of Dropbox" }).waitFor();
  const moved = await page.locator(".toast").innerText();
  await shot("moved");
  return { unreadable, capped, folders, copied, copyDisabled, moved };
}

async function failures() {
  await signIn();
  const start = await shown();
  const seconds = {};
  const since = (at) => Math.round((Date.now() - at) / 100) / 10;

  step = "agent stopped";
  await driver("stop-agent");
  let at = Date.now();
  await tile(env.FOLDER).dblclick();
  const offline = await page.locator("#listing-notice").filter({ hasText: "is not answering" });
  await offline.waitFor();
  seconds.offline_sentence = since(at);
  const afterOffline = await shown();
  check(!afterOffline.loading && !afterOffline.busy, `still loading: ${JSON.stringify(afterOffline)}`);
  check(
    JSON.stringify(afterOffline.crumbs) === JSON.stringify(start.crumbs),
    `the breadcrumbs moved without a listing: ${afterOffline.crumbs}`,
  );
  await page.locator("#state.off").waitFor();
  const offlineText = await offline.innerText();
  await shot("agent-stopped");

  step = "agent started";
  await driver("start-agent");
  await page.locator("#state.on").waitFor();
  await tile(env.FOLDER).dblclick();
  await page.locator(".crumb", { hasText: env.FOLDER }).waitFor();
  check(await page.locator("#listing-notice").isHidden(), "the offline sentence stayed");
  await shot("agent-back");

  step = "server stopped";
  await driver("stop-server");
  at = Date.now();
  const banner = page.locator("#banner", { hasText: "The request server is not reachable; retrying…" });
  await banner.waitFor();
  seconds.unreachable_sentence = since(at);
  const folder = page.locator(".item").filter({ has: page.locator(".meta", { hasText: /^Folder$/ }) });
  const inside = await folder.first().locator(".name").innerText();
  const beforeClick = await shown();
  await tile(inside).dblclick();
  const unreachable = page.locator("#listing-notice", { hasText: "not reachable" });
  await unreachable.waitFor();
  const afterClick = await shown();
  check(!afterClick.loading && !afterClick.busy, `still loading: ${JSON.stringify(afterClick)}`);
  check(
    JSON.stringify(afterClick.crumbs) === JSON.stringify(beforeClick.crumbs),
    `the breadcrumbs moved without a listing: ${afterClick.crumbs}`,
  );
  const unreachableText = await unreachable.innerText();
  const pageText = await page.evaluate(() => document.body.innerText);
  check(!pageText.includes("Failed to fetch"), "the browser's own error text is shown");
  await shot("server-down");

  step = "server started";
  await driver("start-server");
  at = Date.now();
  await banner.waitFor({ state: "hidden" });
  seconds.reconnected = since(at);
  check(await page.locator("#browser").isVisible(), "signed out after the server restart");
  await tile(inside).dblclick();
  await page.locator(".crumb", { hasText: inside }).waitFor();
  await shot("server-back");

  step = "sign in without the agent";
  await page.click("#sign-out");
  await driver("stop-agent");
  await page.fill("#password", env.PASSWORD);
  at = Date.now();
  await page.click("#sign-in-button");
  const refused = page.locator("#sign-in-error", { hasText: "is not answering" });
  await refused.waitFor();
  seconds.sign_in_refused = since(at);
  check((await page.locator("#sign-in-button").innerText()) === "Sign in", "still signing in");
  await page.locator(".computer .state", { hasText: "offline · last seen" }).waitFor();
  await shot("sign-in");
  return { offline: offlineText, unreachable: unreachableText, signIn: await refused.innerText(), seconds };
}

let report = null;
try {
  page.setDefaultTimeout(45000);
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    // A stopped or restarted server makes the browser log its failed fetches; the page
    // says so itself.
    const expected = mode === "failures" && /^Failed to load resource/.test(message.text());
    if (message.type() === "error" && !expected) {
      problems.push(`console: ${message.text()}`);
    }
  });
  page.on("request", (request) => {
    if (request.url().endsWith("/api/requests")) sent.push(...JSON.parse(request.postData()).requests);
  });
  const walk = { states, failures }[mode] || browseAndCopy;
  report = { mode, ...(await walk()) };
} catch (error) {
  problems.push(`${step}: ${error.message.split("\n")[0]}`);
  await page.screenshot({ path: path.join(shots, `${mode}-failed.png`) }).catch(() => {});
} finally {
  await browser.close();
}
if (report) console.log(JSON.stringify(report));
if (problems.length) {
  console.error(problems.join("\n"));
  process.exit(1);
}
process.exit(0);
