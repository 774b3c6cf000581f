// The page's connection to one computer through the request server: a web session kept
// alive by a heartbeat, requests sent in small batches (clear with the password proof, or
// encrypted), and one long poll that brings every result back to the call that waits for it.
// When the server cannot be reached the poll retries with a growing pause; when the server
// no longer knows the session (it restarted), the connection opens a new one and goes on.

import {
  base64UrlDecode,
  cipherKey,
  decrypt,
  encryptRequest,
  imageType,
  openEnvelope,
  passwordProof,
} from "./protocol.js";

const HEARTBEAT_MS = 20000;
const POLL_WAIT_S = 20;
const RETRY_FIRST_MS = 500;
const RETRY_MOST_MS = 5000;
// A request whose result the server never delivers (it lost the request) fails this long
// after the server's own answer limit.
const FALLBACK_MARGIN_MS = 15000;

export const UNREACHABLE = "The request server is not reachable; retrying…";

export class AuthError extends Error {}
export class SessionLost extends Error {}
// The server cannot be reached at all (it is down, or the network is).
export class Unreachable extends Error {
  constructor() {
    super("The request server is not reachable; try again in a moment.");
  }
}
// The server answered the request for the agent: the computer is not answering.
export class AgentError extends Error {}

async function api(path, body) {
  let response;
  try {
    response = await fetch(path, {
      method: body === undefined ? "GET" : "POST",
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch (error) {
    throw new Unreachable();
  }
  const value = await response.json().catch(() => ({}));
  if (!response.ok) {
    const error = new Error(value.error || `HTTP ${response.status}`);
    error.status = response.status;
    throw error;
  }
  return value;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function listComputers() {
  return api("/api/computers");
}

export class Connection {
  constructor(computer, password) {
    this.computer = computer;
    this.password = password;
    this.encrypted = false;
    this.session = null;
    this.answerLimitMs = 20000;
    this.reachable = true;
    this.pending = new Map(); // request id -> waiter
    this.early = new Map(); // results that came before their id was known
    this.outbox = [];
    this.onLost = () => {};
    this.onReachable = () => {}; // (reachable: boolean)
    this.onReopened = () => {};
    this.onAnswered = () => {}; // (answering: boolean) on each result, or on not answering
  }

  async open() {
    const id = this.computer.computer_id;
    this.proof = await passwordProof(id, this.password);
    this.key = await cipherKey(id, this.password);
    await this.openSession();
    this.heartbeat = setInterval(() => this.beat(), HEARTBEAT_MS);
    this.closer = () =>
      navigator.sendBeacon("/api/session/close", JSON.stringify({ session: this.session }));
    window.addEventListener("pagehide", this.closer);
    this.poll();
  }

  async openSession() {
    const opened = await api("/api/session", {
      root: this.computer.root,
      computer_id: this.computer.computer_id,
    });
    this.session = opened.session;
    if (opened.answer_limit > 0) this.answerLimitMs = opened.answer_limit * 1000;
  }

  close() {
    if (!this.session) return;
    clearInterval(this.heartbeat);
    window.removeEventListener("pagehide", this.closer);
    api("/api/session/close", { session: this.session }).catch(() => {});
    this.session = null;
    this.rejectPending(new SessionLost("signed out"));
  }

  lost(reason) {
    if (!this.session) return;
    this.close();
    this.onLost(reason);
  }

  rejectPending(error) {
    for (const waiter of this.pending.values()) {
      clearTimeout(waiter.timer);
      waiter.reject(error);
    }
    this.pending.clear();
    this.early.clear();
  }

  setReachable(reachable) {
    if (reachable === this.reachable) return;
    this.reachable = reachable;
    this.onReachable(reachable);
  }

  // The server no longer knows the session: it restarted (or closed the session as idle).
  // Its requests are gone with it; a new session carries on.
  async reopen() {
    if (this.reopening) return this.reopening;
    this.reopening = (async () => {
      const old = this.session;
      try {
        await this.openSession();
      } catch (error) {
        if (error instanceof Unreachable) throw error;
        this.lost(
          `The request server no longer serves this computer (${error.message}); sign in again.`,
        );
        return;
      }
      if (old !== this.session) {
        const lost = "The request server restarted and lost this request; try again.";
        this.rejectPending(new Error(lost));
        this.onReopened();
      }
    })();
    try {
      await this.reopening;
    } finally {
      this.reopening = null;
    }
  }

  async beat() {
    try {
      await api("/api/heartbeat", { session: this.session });
    } catch (error) {
      if (error.status === 404) await this.reopen().catch(() => {});
    }
  }

  async poll() {
    let retry = RETRY_FIRST_MS;
    while (this.session) {
      const session = this.session;
      try {
        const url = `/api/results?session=${encodeURIComponent(session)}&wait=${POLL_WAIT_S}`;
        const { results } = await api(url);
        this.setReachable(true);
        retry = RETRY_FIRST_MS;
        for (const result of results) this.arrived(result);
      } catch (error) {
        if (error.status === 404) {
          try {
            await this.reopen();
            this.setReachable(true);
            continue;
          } catch (reopenError) {
            error = reopenError;
          }
        }
        if (error instanceof Unreachable) this.setReachable(false);
        await pause(retry);
        retry = Math.min(retry * 2, RETRY_MOST_MS);
      }
    }
  }

  // Sends one request; resolves to {result, image} (image: a Blob or null).
  send(request) {
    return new Promise((resolve, reject) => {
      if (!this.session) return reject(new SessionLost("not signed in"));
      const type = request.request_type;
      const waiter = { type, resolve, reject, encrypted: this.encrypted };
      waiter.timer = setTimeout(() => {
        for (const [id, other] of this.pending) if (other === waiter) this.pending.delete(id);
        reject(new Error("The request server did not deliver an answer in time; try again."));
      }, this.answerLimitMs + FALLBACK_MARGIN_MS);
      this.outbox.push({ request, waiter });
      if (this.outbox.length === 1) setTimeout(() => this.flush(), 0);
    });
  }

  async flush(again = true) {
    const batch = this.outbox.splice(0);
    if (!this.session) {
      for (const { waiter } of batch) waiter.reject(new SessionLost("not signed in"));
    }
    if (!batch.length || !this.session) return;
    try {
      const requests = await Promise.all(
        batch.map(({ request, waiter }) => {
          const addressed = { ...request, os_session: this.session };
          return waiter.encrypted
            ? encryptRequest(this.key, addressed)
            : { ...addressed, pword_hash: this.proof };
        }),
      );
      const { ids } = await api("/api/requests", { session: this.session, requests });
      this.setReachable(true);
      ids.forEach((id, index) => {
        const { waiter } = batch[index];
        this.pending.set(id, waiter);
        if (this.early.has(id)) {
          const result = this.early.get(id);
          this.early.delete(id);
          this.arrived(result);
        }
      });
    } catch (error) {
      // A session the server forgot is opened again, and the batch goes out once more in it.
      if (error.status === 404 && again) {
        try {
          await this.reopen();
          this.outbox.unshift(...batch);
          return this.flush(false);
        } catch (reopenError) {
          error = reopenError;
        }
      }
      if (error instanceof Unreachable) this.setReachable(false);
      for (const { waiter } of batch) {
        clearTimeout(waiter.timer);
        waiter.reject(error);
      }
    }
  }

  async arrived(result) {
    const waiter = this.pending.get(result.id);
    if (!waiter) {
      this.early.set(result.id, result);
      return;
    }
    this.pending.delete(result.id);
    clearTimeout(waiter.timer);
    try {
      waiter.resolve(await this.decode(result, waiter.type));
    } catch (error) {
      waiter.reject(error);
    }
  }

  async decode({ kind, data, error }, type) {
    let result;
    let image = null;
    this.onAnswered(kind !== "error");
    if (kind === "error") throw new AgentError(error);
    if (kind === "encrypted") {
      if (data === "failedencryption") throw new Error("The computer could not encrypt its answer.");
      const plain = await decrypt(this.key, base64UrlDecode(data));
      const mime = (type === "thumb" || type === "preview") && imageType(plain);
      if (mime) {
        return { result: {}, image: new Blob([plain], { type: mime }) };
      }
      result = JSON.parse(new TextDecoder().decode(plain));
    } else {
      result = await openEnvelope(data);
    }
    if (result.auth_error) throw new AuthError("The password is not right for this computer.");
    const picture = result.thumb || result.preview;
    if (picture) {
      const bytes = base64UrlDecode(picture);
      image = new Blob([bytes], { type: imageType(bytes) || "application/octet-stream" });
    }
    return { result, image };
  }
}
