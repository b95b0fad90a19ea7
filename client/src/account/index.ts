export { serverBase, liveUrl } from './serverBase';
export { getToken, setToken } from './token';
export { isOnline, setOnline } from './online';
export { ApiError } from './apiError';
export { apiRequest, fetchFileBlob } from './apiRequest';
export { startSignIn } from './signIn';
export { deviceLabel } from './deviceLabel';
