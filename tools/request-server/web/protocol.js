// The agent's protocol as the page speaks it: URL-safe Base64, the payload envelope, the key
// string, the password proof and the request cipher, all with the browser's own WebCrypto
// and Compression Streams.

export const SEPARATOR = "~#~";
const IV = new TextEncoder().encode("VantreeAgentIV16");

export function base64UrlEncode(bytes) {
  let binary = "";
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_");
}

export function base64UrlDecode(text) {
  const cleaned = text.replace(/[\s=]/g, "");
  if (!/^[A-Za-z0-9_-]*$/.test(cleaned) || cleaned.length % 4 === 1) {
    throw new Error("not URL-safe Base64");
  }
  const standard = cleaned.replace(/-/g, "+").replace(/_/g, "/");
  const binary = atob(standard + "=".repeat((4 - (standard.length % 4)) % 4));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The JSON value inside a payload envelope (URL-safe Base64 of a zlib stream).
export async function openEnvelope(text) {
  const stream = new Blob([base64UrlDecode(text)])
    .stream()
    .pipeThrough(new DecompressionStream("deflate"));
  return JSON.parse(await new Response(stream).text());
}

export function keyString(computerId, password) {
  return computerId + SEPARATOR + password;
}

async function sha256(bytes) {
  return new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
}

// pword_hash: lower-case hexadecimal SHA-256 of the key string.
export async function passwordProof(computerId, password) {
  const digest = await sha256(new TextEncoder().encode(keyString(computerId, password)));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// The AES-256 key: the key string's UTF-8 bytes when they are exactly 32, else their SHA-256.
export async function cipherKey(computerId, password) {
  let bytes = new TextEncoder().encode(keyString(computerId, password));
  if (bytes.length !== 32) bytes = await sha256(bytes);
  return crypto.subtle.importKey("raw", bytes, { name: "AES-CBC" }, false, [
    "encrypt",
    "decrypt",
  ]);
}

// AES-256-CBC with the fixed vector and PKCS#7 padding (WebCrypto pads by itself).
export async function encrypt(key, bytes) {
  return new Uint8Array(await crypto.subtle.encrypt({ name: "AES-CBC", iv: IV }, key, bytes));
}

export async function decrypt(key, bytes) {
  return new Uint8Array(await crypto.subtle.decrypt({ name: "AES-CBC", iv: IV }, key, bytes));
}

// An encrypted request around the real one. os_session stays outside as well, so that a
// request the agent cannot decrypt is still answered (with auth_error, in the clear).
export async function encryptRequest(key, request) {
  const plaintext = new TextEncoder().encode(JSON.stringify(request));
  return {
    request_type: "encrypted",
    encrypted_request: base64UrlEncode(await encrypt(key, plaintext)),
    os_session: request.os_session,
    lifetime: 120,
  };
}

export function imageType(bytes) {
  if (bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) {
    return "image/png";
  }
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return "image/jpeg";
  return null;
}
