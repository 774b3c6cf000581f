// Drives the reference web page in headless Chromium against a running request server and
// agent: signs in, opens a folder and waits for its thumbnails, searches a name, opens a
// preview and the item's info, and copies the file into the cloud folder. Saves screenshots.
//
//   node browser-test.mjs
//
// Settings come from the environment:
//   BASE_URL            the request server, e.g. http://127.0.0.1:8765
//   PASSWORD            the computer's access password
//   MODE                "plain" (password proof) or "encrypted" (every request encrypted)
//   FOLDER, SEARCH, FILE  the folder to open from the home, the name to search, the file to copy
//   SHOT_DIR            where the screenshots go
//   CHROMIUM            the browser executable
//   PLAYWRIGHT_MODULES  the folder whose node_modules holds playwright-core
// Prints one JSON line with what the page showed; exits 1 on the first failure.

import { createRequire } from "node:module";
import { mkdirSync } from "node:fs";
import path from "node:path";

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
const page = await browser.newPage({ viewport: { width: 1180, height: 720 } });
try {
  page.setDefaultTimeout(45000);
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("request", (request) => {
    if (request.url().endsWith("/api/requests")) sent.push(...JSON.parse(request.postData()).requests);
  });
  const tile = (name) =>
    page.locator(".item").filter({ has: page.locator(".name", { hasText: new RegExp(`^${name}$`) }) });

  step = "sign in";
  await page.goto(env.BASE_URL + "/");
  await page.locator(".computer").first().waitFor();
  if (mode === "encrypted") await page.locator("label.switch").click();
  await page.fill("#password", env.PASSWORD);
  await page.click("#sign-in-button");
  await page.locator(".place.current").waitFor();

  step = "open a folder";
  await tile(env.FOLDER).dblclick();
  await page.locator(".crumb", { hasText: env.FOLDER }).waitFor();
  step = "thumbnails";
  await page.waitForFunction(() => {
    const tiles = [...document.querySelectorAll(".item")];
    const shown = tiles.filter((t) => t.querySelector(".thumb.loaded img")?.naturalWidth > 0);
    return tiles.length >= 3 && shown.length === tiles.length;
  });
  await page.screenshot({ path: path.join(shots, `${mode}-folder.png`), animations: "disabled" });

  step = "search";
  await page.fill("#search", env.SEARCH);
  await page.press("#search", "Enter");
  await page.locator("#listing-title", { hasText: `Search “${env.SEARCH}”` }).waitFor();
  await tile(env.FILE).waitFor();

  step = "preview";
  await tile(env.FILE).click();
  await page.waitForFunction(() => document.querySelector("#detail-media img.preview")?.naturalWidth > 0);
  step = "info";
  await page.locator("#detail-info th", { hasText: "Size" }).waitFor();
  const info = await page.locator("#detail-info tr").allInnerTexts();
  await page.screenshot({ path: path.join(shots, `${mode}-preview.png`), animations: "disabled" });

  step = "copy";
  await page.getByRole("button", { name: "Copy to cloud folder" }).click();
  await page.locator("#detail-message.ok", { hasText: "Copied to Dropbox" }).waitFor();
  const copied = await page.locator("#detail-message").innerText();
  await page.screenshot({ path: path.join(shots, `${mode}-copied.png`), animations: "disabled" });

  step = "requests";
  const types = [...new Set(sent.map((request) => request.request_type))].sort();
  const clear = sent.filter((request) => request.request_type !== "encrypted");
  if (mode === "encrypted" && clear.length) {
    problems.push(`clear requests in encrypted mode: ${JSON.stringify(clear.slice(0, 3))}`);
  }
  if (mode === "plain" && !clear.every((request) => /^[0-9a-f]{64}$/.test(request.pword_hash))) {
    problems.push("a clear request without a password proof");
  }
  console.log(JSON.stringify({ mode, info, copied, types, requests: sent.length }));
} catch (error) {
  problems.push(`${step}: ${error.message.split("\n")[0]}`);
  await page.screenshot({ path: path.join(shots, `${mode}-failed.png`) }).catch(() => {});
} finally {
  await browser.close();
}
if (problems.length) {
  console.error(problems.join("\n"));
  process.exit(1);
}
